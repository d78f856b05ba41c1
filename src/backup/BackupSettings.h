#pragma once

#include "backup/RestoreError.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace plumbrook {

/**
 * The user's settings as a backup carries them, in Documents/database/settings.json beside the
 * store copy: the settings record, the report template and the annotation editor's last colours
 * and width (StorageKeys::userChoices()), in the key-value file's own format. A key the file lacks
 * was not set when the backup was made, and is removed by the restore. An archive without the
 * file restores no settings: the current ones stay.
 */
class BackupSettings
{
public:
    static constexpr const char *fileName = "settings.json";
    /** Far more than any settings file; a larger one is refused unread. */
    static constexpr quint64 maxSize = 4 * 1024 * 1024;

    static QStringList keys();

    /** The carried keys of `preferences`, as the file. */
    static QByteArray encode(const KeyValueStore &preferences);

    /**
     * The file read back: the carried keys' values, each of a kind the app writes or has written
     * for its key, the settings record whole (JsonCodec<AppSettings>::decodeWhole). A carried
     * entry that cannot be read, or is of another kind, refuses the file.
     */
    static RestoreResult decode(const QByteArray &file, QHash<QString, KeyValueStore::Value> *values);
};

} // namespace plumbrook
