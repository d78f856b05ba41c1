#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace plumbrook {

/**
 * Writes `data` to `file` (a QSaveFile open for writing) and commits it; true only when all of
 * it reached the disk. Qt 6.4's commit() misses a write that fails while the last buffered bytes
 * are flushed (a full disk) and puts a short file, even an empty one, in place of the old one:
 * flushing first catches that, and the old file is then left as it was. `error` receives why
 * it failed.
 */
inline bool commitWholeFile(QSaveFile &file, const QByteArray &data, QString *error = nullptr)
{
    if (file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // removes what was written
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace plumbrook
