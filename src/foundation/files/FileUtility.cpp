/*
 * Resolves the app's file locations and offers a few file operations. An instance holds the
 * Documents and temporary folders plus a cached Documents URL. Document paths are joined as
 * Documents/folder/name once the name passes isPlainFileName. Static helpers copy a file through
 * QSaveFile in 1 MiB chunks, shorten paths under home to "~", remove items, vet names from the
 * store, and strip extensions.
 */
#include "foundation/files/FileUtility.h"

#include "foundation/Logging.h"
#include "platform/files/WholeFile.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace plumbrook {

FileUtility::FileUtility(QString documents, QString temporary)
    : m_documents(std::move(documents))
    , m_temporary(std::move(temporary))
    , m_documentsUrl(QUrl::fromLocalFile(m_documents))
{
}

FileUtility &FileUtility::shared()
{
    // A function-local static is initialised once, on first call; C++ makes that initialisation
    // thread-safe.
    static FileUtility instance(AppPaths::documents(), AppPaths::temporary());
    return instance;
}

QString FileUtility::documentPath(const char *folder, const QString &fileName) const
{
    // Q_ASSERT is compiled out of release builds, so callers must check names from the store with
    // isPlainFileName first.
    Q_ASSERT(isPlainFileName(fileName));
    return m_documents + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + fileName;
}

QUrl FileUtility::documentUrl(const char *folder, const QString &fileName) const
{
    // As QUrl::fromLocalFile() would build it, without parsing the whole text again for each file.
    QUrl url = m_documentsUrl;
    // DecodedMode takes the path literally, so a '%' or '#' in a file name is not read as an
    // escape or fragment.
    url.setPath(documentPath(folder, fileName), QUrl::DecodedMode);
    return url;
}

QString FileUtility::annotationPath(const QString &baseName) const
{
    // For a base name "IMG_1" this gives Documents/annotations/IMG_1.annot.
    return documentPath(annotationsFolder, baseName + QLatin1String(annotationExtension));
}

bool FileUtility::createParentDirectoryIfNeeded(const QString &filePath)
{
    const QString parent = QFileInfo(filePath).absolutePath();
    // True whenever something exists at the parent path, even a plain file; the caller's write
    // then fails.
    if (QFileInfo::exists(parent))
        return true;
    return makeFolders(parent);
}

bool FileUtility::copyFileReplacing(const QString &source, const QString &target, QString *error)
{
    // Records the device's reason when asked and returns false, so "return failed(x)" both reports
    // and fails.
    const auto failed = [error](const QFileDevice &file) {
        if (error)
            *error = file.errorString();
        return false;
    };
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return failed(input);
    // QSaveFile writes to a temporary file of its own and renames it over the target on commit.
    QSaveFile output(target);
    // Fails before anything is written, so an existing target stays untouched.
    if (!output.open(QIODevice::WriteOnly))
        return failed(output);
    // One 1 MiB buffer is reused for every read; it is left uninitialised because each read
    // overwrites the part that is used.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        // read returns -1 on an error and 0 at the end of the input.
        const qint64 read = input.read(chunk.data(), chunk.size());
        if (read < 0) {
            failed(input);
            output.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        // A write cut short by a full disk says nothing; the next one, which writes nothing, says why.
        for (qint64 written = 0; written < read;) {
            // A write may take fewer bytes than offered; the loop repeats until the chunk is
            // written, and a step of 0 or -1 fails the copy.
            const qint64 step = output.write(chunk.constData() + written, read - written);
            if (step <= 0) {
                failed(output); // before cancelling, which puts a reason of its own
                output.cancelWriting();
                return false;
            }
            written += step;
        }
    }
    // A write that fails as the last buffered bytes go out is seen by flush() alone.
    if (!output.flush()) {
        failed(output);
        output.cancelWriting();
        return false;
    }
    // commit renames the finished temporary file over the target; if that fails, failed records
    // why and the expression yields false.
    return output.commit() || failed(output);
}

QUrl FileUtility::suggestedCopyUrl(const QString &fileName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location or one that is not a folder falls back to the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(fileName));
}

QString FileUtility::displayPath(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    // A home of "/" is skipped, or every path would start with "~". Matching home plus '/' keeps
    // /home/ann2 from matching /home/ann. For example, /home/ann/Documents/a.pdf becomes
    // "~/Documents/a.pdf"; the home folder itself stays unshortened.
    if (home != QLatin1String("/") && clean.startsWith(home + QLatin1Char('/')))
        return QDir::toNativeSeparators(QStringLiteral("~") + clean.mid(home.size()));
    return QDir::toNativeSeparators(clean);
}

TaskResult<void> FileUtility::removeItemIfExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows symlinks, so a dangling link reads as missing; isSymLink keeps it from
    // being skipped, and it is removed.
    if (!info.exists() && !info.isSymLink())
        return TaskResult<void>::success();
    // A symlink to a folder is removed as a link by QFile::remove; the folder it points to is not
    // emptied.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                           : QFile::remove(path);
    if (!removed)
        return TaskResult<void>::failure(QStringLiteral("Could not remove %1").arg(path));
    return TaskResult<void>::success();
}

bool FileUtility::isPlainFileName(const QString &name)
{
    // ".." is rejected anywhere in the name, so "a..b" fails too, along with ".", an empty name
    // and an embedded NUL.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0)) && name != QLatin1String(".");
}

QString FileUtility::baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps ".hidden" whole; "a.tar.gz" gives "a.tar", and a name without a dot comes back
    // unchanged.
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace plumbrook
