#include "foundation/workers/ResourceCleanupWorker.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/store/FutureSteps.h"
#include "foundation/store/PersistenceController.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WholeFileLeftovers.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent>

namespace plumbrook {

namespace {

/** What the file pass needs of the rows, read in one store turn. */
struct RowSnapshot
{
    QSet<QString> photographs;
    QSet<QString> thumbnails;
    /** Thumbnails whose rows wait in the kept changes: left where they are, though no row names them yet. */
    QSet<QString> keptThumbnails;
    /** The photographs' names without extension: the names of their drawings. */
    QSet<QString> drawingBases;
    /** What the rows that this run's orphan pass removed named: their files were this store's too. */
    QSet<QString> removedPhotographs;
    QSet<QString> removedThumbnails;
    /** Names that are not plain file names (a path, an absolute path). */
    QStringList pathLikeNames;
    qsizetype rows = 0;
    QDateTime takenAt;
    /** Whether the store was created at this launch, so it cannot know about files from before. */
    bool storeCreated = false;
    /** The store's identity. */
    int identity = 0;
};

// A file modified this close to the snapshot may be newer than it: file times are coarser
// than the clock.
constexpr qint64 snapshotMarginMs = 1000;

// A temporary file modified this close to the launch may belong to a write of this run.
constexpr qint64 launchMarginMs = 2000;

// Far beyond the names of every file a folder can hold; a bigger record is not one the app wrote.
constexpr qint64 largestRecord = 64 * 1024 * 1024;

const QString batchFormat = QStringLiteral("yyyyMMdd-HHmmss");

/** A file name as the app makes them: a UUID followed by `extension`. */
bool isOwnFileName(const QString &name, QLatin1String extension)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return name.endsWith(extension) && uuid.match(name.left(name.size() - extension.size())).hasMatch();
}

/**
 * A file of one of the three folders that the quarantine may take when no row names it: one named
 * as the app names its files, or what an earlier version's write of one, or of the folder's record,
 * left ("<name>." and six letters or digits). A person's copy may carry such a name too
 * ("<photograph>.jpeg.backup"), which is why it is moved, never deleted.
 */
bool isMovableFileName(const QString &name, QLatin1String extension)
{
    if (isOwnFileName(name, extension))
        return true;
    const QString target = earlierTemporaryTarget(name);
    return !target.isEmpty() && (isOwnFileName(target, extension) || target == QLatin1String(FileUtility::storeIdentityFile));
}

/** A real folder, or nothing there; never a link, never a file. */
bool isUsableFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return !info.exists() || info.isDir();
}

/**
 * What a folder's identity file says: the identity of the store whose files it holds, then,
 * one a line, the files it held when that store took it over and that no row of the store named
 * then (left alone for good).
 */
struct FolderRecord
{
    enum class Kind {
        /** No folder: nothing in it can be another store's. */
        NoFolder,
        /** A folder without an identity file: made before identities, or by hand. */
        Unmarked,
        Marked,
        /** Something in its place that the app did not write (a link, a folder, other text). */
        Unreadable,
        /**
         * A record that does not end as the app ends it: cut short (by a copy, or a rewrite on a
         * file system whose rename is not atomic), or written by an earlier version, which gave it
         * no end. The files it names may be only some of those it was written to keep.
         */
        Damaged,
    };
    Kind kind = Kind::NoFolder;
    int identity = 0;
    QSet<QString> inherited;

    /** Reads `folder`'s record; inherited names other than the app's own for `extension` are skipped. */
    static FolderRecord of(const QString &folder, QLatin1String extension)
    {
        if (!QFileInfo(folder).isDir())
            return {Kind::NoFolder, 0, {}};
        const QFileInfo info(folder + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile));
        if (!info.exists() && !info.isSymLink())
            return {Kind::Unmarked, 0, {}};
        QFile file(info.filePath());
        if (info.isSymLink() || !info.isFile() || info.size() > largestRecord || !file.open(QIODevice::ReadOnly))
            return {Kind::Unreadable, 0, {}};
        const QByteArray text = file.readAll();
        QList<QByteArray> lines = text.split('\n');
        bool number = false;
        const int identity = lines.constFirst().trimmed().toInt(&number);
        if (!number || identity == 0)
            return {Kind::Unreadable, 0, {}};
        // Whole only when its last line counts the names before it.
        lines.removeLast(); // what follows the last line break: nothing, in a whole record
        const QByteArray end = text.endsWith('\n') && lines.size() >= 2 ? lines.takeLast() : QByteArray();
        bool counted = false;
        const qsizetype names = end.startsWith(endMark) ? end.mid(sizeof(endMark) - 1).toLongLong(&counted) : -1;
        if (!counted || names != lines.size() - 1)
            return {Kind::Damaged, 0, {}};
        FolderRecord record{Kind::Marked, identity, {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString name = QString::fromUtf8(lines.at(i).trimmed());
            if (isMovableFileName(name, extension))
                record.inherited.insert(name);
        }
        return record;
    }

    static QByteArray text(int identity, const QSet<QString> &inherited)
    {
        QStringList names(inherited.cbegin(), inherited.cend());
        names.sort();
        QByteArray text = QByteArray::number(identity) + '\n';
        for (const QString &name : std::as_const(names))
            text += name.toUtf8() + '\n';
        return text + endMark + QByteArray::number(names.size()) + '\n';
    }

    /** The record's last line, followed by the number of names it holds. */
    static constexpr char endMark[] = "end ";
};

/** Whether `info` is a temporary file that no write of this run can be using: a file older than the launch. */
bool isLeftOverFromBefore(const QFileInfo &info, const QDateTime &launchedAt)
{
    if (info.isSymLink() || !info.isFile())
        return false;
    const QDateTime modified = info.lastModified();
    return modified.isValid() && launchedAt.isValid() && modified.msecsTo(launchedAt) > launchMarginMs;
}

/** One of the three folders: what it holds, and which of its files the app could have written. */
struct Folder
{
    using Names = std::function<bool(const QString &)>;

    Folder(const char *folderName, QLatin1String fileExtension, const QString &documents)
        : name(folderName)
        , extension(fileExtension)
        , path(documents + QLatin1Char('/') + QLatin1String(folderName))
    {
    }

    const char *name;
    QLatin1String extension;
    QString path;
    /** Whether a row names the file, so that it stays. */
    Names named;
    /** Whether the rows name the file or its photograph: the store's own, never inherited. */
    Names claimed;
    /** Whether a row that this run's orphan pass removed named the file or its photograph: the store's own too. */
    Names removed;
    /** Direct entries, hidden ones skipped (the statistics count these). */
    QStringList entries;
    /** Regular files among them that the quarantine may take (isMovableFileName()). */
    QStringList ownFiles;
    /** Own files that no row names, not inherited and older than the rows: the ones to move. */
    QStringList unreferenced;
    FolderRecord record;
    /** The files left alone for good: another store's, or made before the store took the folder over. */
    QSet<QString> inherited;
    /** Whether the folder is this store's, so its unreferenced files may move. */
    bool cleaned = false;

    void list()
    {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            const QString file = it.fileName();
            if (!file.startsWith(QLatin1Char('.')))
                entries.append(file);
            if (isMovableFileName(file, extension)) {
                const QFileInfo info = it.fileInfo();
                if (!info.isSymLink() && info.isFile())
                    ownFiles.append(file);
            }
        }
    }

    /** Whether `file` was written after the rows were read: whether a row names it cannot be told yet. */
    bool isNewerThan(const QString &file, const QDateTime &snapshot) const
    {
        const QDateTime modified = QFileInfo(path + QLatin1Char('/') + file).lastModified();
        return modified.isValid() && modified.msecsTo(snapshot) < snapshotMarginMs;
    }

    /** Finds the own files to move: named by no row, not inherited, and older than the rows. */
    void compare(const QDateTime &snapshot)
    {
        for (const QString &file : std::as_const(ownFiles)) {
            if (named(file) || inherited.contains(file) || isNewerThan(file, snapshot))
                continue;
            unreferenced.append(file);
        }
    }

    /**
     * Writes the record: the store's identity and the inherited files (the folder is made when
     * missing). False when it cannot be written.
     */
    bool writeRecord(int store)
    {
        const QString file = path + QLatin1Char('/') + QLatin1String(FileUtility::storeIdentityFile);
        QString error;
        if (!makeFolders(path) || !writeWholeFile(file, FolderRecord::text(store, inherited), &error)) {
            qCWarning(lcCleanup) << "Could not write the store's record in" << path << error;
            return false;
        }
        return true;
    }
};

/**
 * Makes each folder this store's. A folder it took over before keeps its inherited files, less
 * those its rows name by now: those are its own, whoever wrote them. A folder of another store,
 * or of none, is taken over: the files it holds that no row of this store names stay where they
 * are for good, and from then on the folder is cleaned against this store. A folder whose
 * record cannot be written is left alone this time; its reason goes to `leftAlone`.
 */
void identifyFolders(Folder *const (&folders)[3], const RowSnapshot &snapshot, QStringList *leftAlone)
{
    using Kind = FolderRecord::Kind;
    if (snapshot.identity == 0) {
        leftAlone->append(QStringLiteral("the store has no identity to compare the folders with"));
        return;
    }
    for (Folder *folder : folders) {
        folder->record = FolderRecord::of(folder->path, folder->extension);
        const auto stores = [folder](const QString &file) { return folder->claimed(file) || folder->removed(file); };
        if (folder->record.kind == Kind::Marked && folder->record.identity == snapshot.identity) {
            folder->inherited = folder->record.inherited;
            folder->inherited.removeIf(stores);
            // Written only when a row took a file over: the record only shrinks.
            if (folder->inherited.size() != folder->record.inherited.size())
                folder->writeRecord(snapshot.identity);
            folder->cleaned = true;
            continue;
        }
        if (folder->record.kind == Kind::Damaged) {
            qCWarning(lcCleanup).noquote() << QStringLiteral("%1: the record of the store's files there is not whole "
                                                             "(cut short, or an earlier version's); taken over anew").arg(folder->path);
        }
        for (const QString &file : std::as_const(folder->ownFiles)) {
            if (!stores(file))
                folder->inherited.insert(file);
        }
        folder->cleaned = folder->writeRecord(snapshot.identity);
        if (!folder->cleaned) {
            leftAlone->append(QStringLiteral("%1: the store's record could not be written").arg(folder->path));
        } else if (!folder->inherited.isEmpty()) {
            qCInfo(lcCleanup).noquote() << QStringLiteral("%1 now holds this store's files; the files there that no row of it names "
                                                          "(%2) are left where they are")
                                               .arg(folder->path)
                                               .arg(folder->inherited.size());
        } else if (folder->record.kind != Kind::NoFolder) {
            qCInfo(lcCleanup).noquote() << QStringLiteral("%1 now holds this store's files").arg(folder->path);
        }
    }
}

/**
 * Deletes from `folder` what writes of the app that ended before their rename left there: regular
 * files with the writer's temporary name (isTemporaryName()), older than this launch, that no row
 * names (`named`). Nothing else is ever deleted outright. Never through a link. How many went.
 */
qsizetype removeWriteLeftovers(const QString &folder, const QDateTime &launchedAt,
                               const std::function<bool(const QString &)> &named = {})
{
    if (!QFileInfo(folder).isDir() || !isUsableFolder(folder))
        return 0;
    qsizetype removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        if (!isTemporaryName(file.fileName()) || !isLeftOverFromBefore(file, launchedAt) || (named && named(file.fileName())))
            continue;
        if (QFile::remove(file.filePath())) {
            ++removed;
            qCInfo(lcCleanup) << "Removed" << file.filePath() << "left by a write that did not end";
        } else {
            qCWarning(lcCleanup) << "Could not remove" << file.filePath() << "left by a write that did not end";
        }
    }
    return removed;
}

/**
 * How rows that name an owner the store does not hold look, for the log; empty when there are
 * none. The app leaves a row whose owner went with no owner at all (the store sets it to null).
 */
QString foreignOwners(StoreConnection &connection)
{
    Statement check = connection.prepare("PRAGMA foreign_key_check");
    if (!check.step())
        return {};
    return QStringLiteral("a row of %1 (row %2) names a row of %3 that the store does not hold")
        .arg(check.requiredText(0))
        .arg(check.integer(1))
        .arg(check.requiredText(2));
}

/**
 * Deletes issue rows without a project, then photograph rows without an issue, in one
 * transaction; `removed` (when given) receives the file names those photograph rows held, and a
 * store without an identity is given one in the same transaction. Throws StoreError.
 */
void removeOrphanRows(StoreConnection &connection, RowSnapshot *removed)
{
    Transaction transaction(connection);
    if (const QString foreign = foreignOwners(connection); !foreign.isEmpty())
        qCWarning(lcCleanup).noquote() << QStringLiteral("Rows that name a missing owner left alone: %1").arg(foreign);
    if (removed) {
        Statement rows = connection.prepare(
            "SELECT location, thumb_location FROM IssueImageDataModel WHERE issue_id IS NULL "
            "OR issue_id IN (SELECT issue_id FROM IssueListItemDataModel WHERE project_id IS NULL)");
        while (rows.step()) {
            for (const auto &[column, names] : {std::pair{0, &removed->removedPhotographs}, std::pair{1, &removed->removedThumbnails}}) {
                if (const std::optional<QString> name = rows.text(column); name && FileUtility::isPlainFileName(*name))
                    names->insert(*name);
            }
        }
    }
    // An issue's photographs lose their owner with it (the store sets it to null).
    connection.execute("DELETE FROM IssueListItemDataModel WHERE project_id IS NULL");
    connection.execute("DELETE FROM IssueImageDataModel WHERE issue_id IS NULL");
    // A store made before identities is given one: its folders are taken over with it.
    if (removed && connection.applicationId() == 0)
        connection.setApplicationId(PersistenceController::newStoreIdentity());
    transaction.commit();
}

/** Moves each file to <batch>/<folder>/ and returns those moved; a file that cannot be moved stays where it is. */
QStringList moveToQuarantine(const Folder &folder, const QStringList &names, const QString &batch)
{
    QStringList moved;
    const QString target = batch + QLatin1Char('/') + QLatin1String(folder.name);
    for (const QString &name : names) {
        const QString from = folder.path + QLatin1Char('/') + name;
        if (!makeFolders(target) || !QFile::rename(from, target + QLatin1Char('/') + name)) {
            qCWarning(lcCleanup) << "Could not move" << from << "to the quarantine";
            continue;
        }
        moved.append(name);
    }
    return moved;
}

/** Deletes quarantine runs older than the allowed days: their files, then their empty folders. */
void purgeQuarantine(const QString &quarantine, const QDateTime &now)
{
    if (!QFileInfo(quarantine).isDir() || !isUsableFolder(quarantine))
        return;
    const QFileInfoList batches = QDir(quarantine).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &batch : batches) {
        QDateTime taken = QDateTime::fromString(batch.fileName(), batchFormat);
        taken.setTimeZone(QTimeZone::utc());
        if (!taken.isValid() || taken.addDays(ResourceCleanupWorkerImpl::quarantineDays) > now)
            continue;
        const QFileInfoList folders = QDir(batch.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo &folder : folders) {
            // Files and links only: a link is removed, never followed.
            const QFileInfoList files = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
            for (const QFileInfo &file : files)
                QFile::remove(file.filePath());
            QDir(batch.filePath()).rmdir(folder.fileName());
        }
        if (QDir(quarantine).rmdir(batch.fileName()))
            qCInfo(lcCleanup) << "Purged the quarantine of" << batch.fileName();
        else
            qCWarning(lcCleanup) << "Could not purge the quarantine of" << batch.fileName();
    }
}

/** Why the store cannot be trusted to know which files are orphans; empty when it can. */
QString reasonToSkip(const RowSnapshot &snapshot)
{
    if (snapshot.storeCreated)
        return QStringLiteral("the store was created at this launch");
    if (!snapshot.pathLikeNames.isEmpty())
        return QStringLiteral("a photograph row holds a path, not a file name: %1").arg(snapshot.pathLikeNames.constFirst());
    return {};
}

CleanupStatistics cleanFiles(const CleanupEnvironment &environment, const RowSnapshot &snapshot)
{
    const QDateTime now = environment.now();
    // The quarantine is a folder of the app's own: a link in its place is replaced (what it points at
    // stays as it is), as the temporary folder's are, rather than stopping every later pass.
    const QString quarantineParent = QFileInfo(environment.quarantine).absolutePath();
    if (environment.ownHome && QFileInfo(environment.quarantine).isSymLink() && QFileInfo(quarantineParent).isDir()
        && isUsableFolder(quarantineParent))
        AppPaths::makeOwnFolder(environment.quarantine);
    purgeQuarantine(environment.quarantine, now);

    Folder images(FileUtility::imagesFolder, QLatin1String(".jpeg"), environment.documents);
    Folder thumbs(FileUtility::thumbFolder, QLatin1String(".jpeg"), environment.documents);
    Folder drawings(FileUtility::annotationsFolder, QLatin1String(FileUtility::annotationExtension), environment.documents);
    Folder *const folders[] = {&images, &thumbs, &drawings};

    CleanupStatistics statistics;
    statistics.imageRows = snapshot.rows;

    // Never through a link: a linked or misplaced folder stops the whole pass.
    QString unusable;
    for (const QString &path : {environment.documents, quarantineParent, environment.quarantine}) {
        if (!isUsableFolder(path))
            unusable = path;
    }
    for (const Folder *folder : folders) {
        if (!isUsableFolder(folder->path))
            unusable = folder->path;
    }
    if (unusable.isEmpty()) {
        for (Folder *folder : folders)
            folder->list();
    }
    statistics.imagesInFolder = images.entries.size();
    statistics.thumbsInFolder = thumbs.entries.size();

    if (!unusable.isEmpty() || !environment.ownHome) {
        statistics.skipped = unusable.isEmpty() ? QStringLiteral("the state folder does not carry the app's marker")
                                                : QStringLiteral("%1 is a link or not a folder").arg(unusable);
        qCWarning(lcCleanup).noquote() << QStringLiteral("Files left alone: %1").arg(statistics.skipped);
        return statistics;
    }

    QSet<QString> removedDrawingBases;
    for (const QString &photograph : snapshot.removedPhotographs)
        removedDrawingBases.insert(FileUtility::baseName(photograph));
    images.named = [&](const QString &file) { return snapshot.photographs.contains(file); };
    images.claimed = images.named;
    images.removed = [&](const QString &file) { return snapshot.removedPhotographs.contains(file); };
    // A thumbnail carries its photograph's name.
    thumbs.named = [&](const QString &file) { return snapshot.thumbnails.contains(file) || snapshot.keptThumbnails.contains(file); };
    thumbs.claimed = [&](const QString &file) { return snapshot.thumbnails.contains(file) || snapshot.photographs.contains(file); };
    thumbs.removed = [&](const QString &file) {
        return snapshot.removedThumbnails.contains(file) || snapshot.removedPhotographs.contains(file);
    };
    drawings.named = [&](const QString &file) { return snapshot.drawingBases.contains(FileUtility::baseName(file)); };
    drawings.claimed = drawings.named;
    drawings.removed = [&](const QString &file) { return removedDrawingBases.contains(FileUtility::baseName(file)); };

    // What a write that ended before its rename left is the app's whatever the store holds.
    for (const Folder *folder : folders)
        statistics.removedLeftovers += removeWriteLeftovers(folder->path, environment.launchedAt, folder->named);
    for (const QString &folder : environment.writtenFolders)
        statistics.removedLeftovers += removeWriteLeftovers(folder, environment.launchedAt);

    identifyFolders(folders, snapshot, &statistics.foldersLeftAlone);
    for (const QString &reason : std::as_const(statistics.foldersLeftAlone))
        qCWarning(lcCleanup).noquote() << QStringLiteral("Files left alone: %1").arg(reason);
    for (Folder *folder : folders)
        folder->compare(snapshot.takenAt);

    statistics.skipped = reasonToSkip(snapshot);
    if (!statistics.skipped.isEmpty()) {
        const QString message = QStringLiteral("Files left alone: %1").arg(statistics.skipped);
        // A first launch is the usual case; every other reason is worth a look.
        if (snapshot.storeCreated)
            qCInfo(lcCleanup).noquote() << message;
        else
            qCWarning(lcCleanup).noquote() << message;
        return statistics;
    }

    const QString batch = environment.quarantine + QLatin1Char('/') + now.toUTC().toString(batchFormat);
    if (images.cleaned)
        statistics.deletedImages = moveToQuarantine(images, images.unreferenced, batch).size();
    // A drawing goes with its thumbnail, unless a row still names its photograph; what an earlier
    // version's write of a drawing left goes on its own.
    QStringList movedDrawings;
    for (const QString &drawing : std::as_const(drawings.unreferenced)) {
        if (!isOwnFileName(drawing, drawings.extension))
            movedDrawings.append(drawing);
    }
    if (thumbs.cleaned) {
        const QStringList movedThumbnails = moveToQuarantine(thumbs, thumbs.unreferenced, batch);
        statistics.deletedThumbs = movedThumbnails.size();
        const QSet<QString> unreferencedDrawings(drawings.unreferenced.cbegin(), drawings.unreferenced.cend());
        for (const QString &thumbnail : movedThumbnails) {
            const QString drawing = FileUtility::baseName(thumbnail) + QLatin1String(FileUtility::annotationExtension);
            if (unreferencedDrawings.contains(drawing))
                movedDrawings.append(drawing);
        }
    }
    if (drawings.cleaned)
        statistics.deletedDrawings = moveToQuarantine(drawings, movedDrawings, batch).size();
    const qsizetype moved = statistics.deletedImages + statistics.deletedThumbs + statistics.deletedDrawings;
    if (moved > 0) {
        qCInfo(lcCleanup).noquote() << QStringLiteral("Moved %1 unreferenced files to %2; they are deleted after %3 days")
                                           .arg(moved)
                                           .arg(batch)
                                           .arg(ResourceCleanupWorkerImpl::quarantineDays);
    }
    return statistics;
}

void logStatistics(const CleanupStatistics &statistics)
{
    qCInfo(lcCleanup).noquote() << "Cleanup Complete - Statistics:";
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total images in CoreData: %1").arg(statistics.imageRows);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total images in images folder: %1").arg(statistics.imagesInFolder);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Total thumb images in thumb folder: %1").arg(statistics.thumbsInFolder);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Deleted images count: %1").arg(statistics.deletedImages);
    qCInfo(lcCleanup).noquote() << QStringLiteral("Deleted thumb images count: %1").arg(statistics.deletedThumbs);
}

} // namespace

CleanupEnvironment CleanupEnvironment::of(const FileUtility &files)
{
    CleanupEnvironment environment;
    environment.documents = files.userDocumentDirectory();
    environment.quarantine = files.temporaryDirectory() + QStringLiteral("/quarantine");
    environment.ownHome = AppPaths::isOwnHome();
    environment.keptChanges = KeptChanges::appFile();
    // The settings, the kept changes and the restore journal; the logo and signature; reports.
    environment.writtenFolders = {AppPaths::root(),
                                  files.userDocumentDirectory() + QLatin1Char('/') + QLatin1String(FileUtility::appImagesFolder),
                                  files.temporaryDirectory()};
    return environment;
}

ResourceCleanupWorkerImpl::ResourceCleanupWorkerImpl(std::shared_ptr<ObjectStore> context,
                                                     std::shared_ptr<SettingRepository> settingRepositor,
                                                     CleanupEnvironment environment)
    : m_context(std::move(context))
    , m_settingRepositor(std::move(settingRepositor))
    , m_environment(std::move(environment))
{
}

QFuture<TaskResult<void>> ResourceCleanupWorkerImpl::deleteOrphanRecords()
{
    return m_context->perform([](StoreConnection &connection) {
        try {
            removeOrphanRows(connection, nullptr);
            return TaskResult<void>::success();
        } catch (const StoreError &error) {
            qCWarning(lcCleanup) << "Orphan rows not removed:" << error.message();
            return TaskResult<void>::failure(error.message());
        }
    });
}

QFuture<TaskResult<CleanupStatistics>> ResourceCleanupWorkerImpl::cleanupObsoleteResources()
{
    using Result = TaskResult<CleanupStatistics>;
    qCInfo(lcCleanup).noquote() << "Cleaning up obsolete resources";
    auto context = m_context;
    // The orphan rows and the snapshot in one store turn: no photograph is stored between them.
    QFuture<TaskResult<RowSnapshot>> snapshotTaken =
        context->perform([context, kept = m_environment.keptChanges](StoreConnection &connection) {
        RowSnapshot snapshot;
        try {
            removeOrphanRows(connection, &snapshot);
        } catch (const StoreError &error) {
            qCWarning(lcCleanup) << "Orphan rows not removed:" << error.message();
            return TaskResult<RowSnapshot>::failure(error.message());
        }
        try {
            snapshot.takenAt = QDateTime::currentDateTime();
            // Before the rows: a kept row is let go only once it is stored, so it is in one or the other.
            if (!kept.isEmpty())
                snapshot.keptThumbnails = KeptChanges::thumbnailNames(kept);
            // Read here, on the store thread, where the store is open already.
            snapshot.storeCreated = context->openedAtVersion() == 0;
            snapshot.identity = connection.applicationId();
            Statement rows = connection.prepare("SELECT location, thumb_location FROM IssueImageDataModel");
            const auto take = [&snapshot](const std::optional<QString> &name, QSet<QString> &names) {
                if (!name || name->isEmpty())
                    return;
                if (!FileUtility::isPlainFileName(*name)) {
                    // Still names its file by the last part; the pass is skipped anyway.
                    snapshot.pathLikeNames.append(*name);
                    names.insert(QFileInfo(*name).fileName());
                    return;
                }
                names.insert(*name);
            };
            while (rows.step()) {
                ++snapshot.rows;
                take(rows.text(0), snapshot.photographs);
                take(rows.text(1), snapshot.thumbnails);
            }
            for (const QString &photograph : std::as_const(snapshot.photographs))
                snapshot.drawingBases.insert(FileUtility::baseName(photograph));
            return TaskResult<RowSnapshot>::success(std::move(snapshot));
        } catch (const StoreError &error) {
            qCWarning(lcCleanup) << "Photograph rows not read:" << error.message();
            return TaskResult<RowSnapshot>::failure(error.message());
        }
        });
    // Then the files, on the pool.
    return runSteps<Result>([snapshotTaken, environment = m_environment]() -> std::optional<Result> {
        const auto snapshot = awaitResult(snapshotTaken);
        if (!snapshot)
            return std::nullopt;
        if (!*snapshot)
            return Result::failure(snapshot->error());
        const CleanupStatistics statistics = cleanFiles(environment, snapshot->value());
        logStatistics(statistics);
        return Result::success(statistics);
    });
}

} // namespace plumbrook
