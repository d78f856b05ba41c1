/*
 * Keeps the issue texts and thumbnail rows not yet stored in one JSON file, read once at launch by
 * load() and rewritten whole on each change. Each change goes through update(), which applies it
 * under the mutex, calls writeLocked() when the contents or the disk state need it, and then emits
 * changed(). m_onDisk records whether the file holds what is kept; a failed write removes the
 * older file. readFile refuses links and non-files, skips entries that are not whole, and reports
 * how the read went, so load() can set a damaged file aside.
 */
#include "foundation/repositories/KeptChanges.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "platform/files/WholeFile.h"
#include "platform/paths/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>

namespace plumbrook {

namespace {

// The file's keys; entries written under other keys are not read back by readFile.
const QString issuesKey = QStringLiteral("issues");
const QString thumbnailsKey = QStringLiteral("thumbnails");
const QString issueIdKey = QStringLiteral("issue_id");
const QString titleKey = QStringLiteral("title");
const QString commentKey = QStringLiteral("comment");
const QString assigneeKey = QStringLiteral("assignee");
const QString imageIdKey = QStringLiteral("image_id");
const QString thumbLocationKey = QStringLiteral("thumb_location");

// Far beyond what typed texts come to; a bigger file is not one this app wrote.
constexpr qint64 largestFile = 64 * 1024 * 1024;

// QHash gives no fixed order, hence the sorts: issues b and a are written a then b. An absent
// thumbnail location is written as JSON null, which readFile reads back as none.
QByteArray serialise(const KeptChanges::Contents &contents)
{
    // In a steady order, so one state is always the same bytes.
    QStringList issueIds = contents.issues.keys();
    issueIds.sort();
    QJsonArray issues;
    for (const QString &id : std::as_const(issueIds)) {
        const IssueTexts &texts = contents.issues[id];
        issues.append(QJsonObject{{issueIdKey, id}, {titleKey, texts.title}, {commentKey, texts.comment}, {assigneeKey, texts.assignee}});
    }
    QStringList imageIds = contents.thumbnails.keys();
    imageIds.sort();
    QJsonArray thumbnails;
    for (const QString &id : std::as_const(imageIds)) {
        const std::optional<QString> &location = contents.thumbnails[id];
        thumbnails.append(QJsonObject{{imageIdKey, id}, {thumbLocationKey, location ? QJsonValue(*location) : QJsonValue()}});
    }
    return QJsonDocument(QJsonObject{{issuesKey, issues}, {thumbnailsKey, thumbnails}}).toJson(QJsonDocument::Indented);
}

/** How a read went: Damaged when it parsed but something in it was not whole, and was skipped. */
enum class Read { Missing, NotAFile, Unreadable, Damaged, Read };

/** Reads `filePath` into `contents`; entries that are not whole are skipped, and logged. */
Read readFile(const QString &filePath, KeptChanges::Contents &contents)
{
    const QFileInfo info(filePath);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        // Not a file the app wrote: neither read nor moved.
        qCWarning(lcRepository) << "Kept changes not read:" << filePath << "is a link or not a file";
        return Read::NotAFile;
    }
    if (!info.exists())
        return Read::Missing;
    QFile file(filePath);
    // A file over largestFile is refused before opening, the same as one that cannot be opened.
    if (info.size() > largestFile || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRepository) << "Kept changes not read:" << filePath << file.errorString();
        return Read::Unreadable;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error and a valid document that is not an object both count as Unreadable; the log
    // says which.
    if (!document.isObject()) {
        qCWarning(lcRepository) << "Kept changes not read:" << filePath
                                << (error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString());
        return Read::Unreadable;
    }
    const QJsonObject root = document.object();
    bool damaged = false;
    // Such a key makes the read Damaged, and its toArray() below gives an empty list, so none of
    // it is read.
    for (const QString &key : {issuesKey, thumbnailsKey}) {
        if (root.contains(key) && !root.value(key).isArray()) {
            qCWarning(lcRepository) << "Kept changes:" << key << "is not a list, and was skipped";
            damaged = true;
        }
    }
    // Only a JSON string counts as text; null, a number or a missing key give none.
    const auto text = [](const QJsonObject &entry, const QString &key) {
        const QJsonValue value = entry.value(key);
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    // An entry that is not an object becomes an empty object, so it lacks every text and is
    // skipped as damaged.
    for (const QJsonValue &value : root.value(issuesKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const auto id = text(entry, issueIdKey);
        const auto title = text(entry, titleKey);
        const auto comment = text(entry, commentKey);
        const auto assignee = text(entry, assigneeKey);
        // A missing text would clear the stored one: such an entry is not written at all.
        if (!id || id->isEmpty() || !title || !comment || !assignee) {
            qCWarning(lcRepository) << "A kept issue change is not whole and was skipped";
            damaged = true;
            continue;
        }
        // A later entry with the same id replaces an earlier one.
        contents.issues.insert(*id, IssueTexts{*title, *comment, *assignee});
    }
    // A location must be null, kept as none, or a plain file name; a missing key is undefined
    // rather than null, so such a row is skipped.
    for (const QJsonValue &value : root.value(thumbnailsKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const auto id = text(entry, imageIdKey);
        const QJsonValue location = entry.value(thumbLocationKey);
        const bool plainName = location.isString() && FileUtility::isPlainFileName(location.toString());
        if (!id || id->isEmpty() || !(location.isNull() || plainName)) {
            qCWarning(lcRepository) << "A kept thumbnail row is not whole and was skipped";
            damaged = true;
            continue;
        }
        contents.thumbnails.insert(*id, location.isNull() ? std::nullopt : std::optional<QString>(location.toString()));
    }
    return damaged ? Read::Damaged : Read::Read;
}

} // namespace

KeptChanges::KeptChanges(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
}

// The file sits directly in the state folder under fileName.
QString KeptChanges::appFile()
{
    return AppPaths::root() + QLatin1Char('/') + QLatin1String(fileName);
}

KeptChanges::Contents KeptChanges::load()
{
    Contents found;
    const Read read = readFile(m_filePath, found);
    // True only when the unreadable or damaged file was moved away.
    bool setAside = false;
    if (read == Read::Unreadable || read == Read::Damaged) {
        // Kept for a person to look at: what could not be read may hold the user's texts, and the
        // next write would replace it.
        const QString aside = unusedAsideName(m_filePath);
        // QFile::rename does not replace an existing file, hence the name not yet in use.
        setAside = QFile::rename(m_filePath, aside);
        if (setAside)
            qCWarning(lcRepository) << "Kept changes that could not be read whole moved to" << aside;
        else
            qCWarning(lcRepository) << "Kept changes that could not be read whole could not be moved to" << aside;
    }
    if (!found.isEmpty()) {
        qCInfo(lcRepository) << "Kept from the last run:" << found.issues.size() << "issue changes and"
                             << found.thumbnails.size() << "thumbnail rows";
    } else if (read == Read::Read) {
        // Nothing in it at all, and no write of this run may come to replace it.
        if (QFile::remove(m_filePath))
            qCInfo(lcRepository) << "Kept changes with nothing in them removed:" << m_filePath;
        else
            qCWarning(lcRepository) << "Kept changes with nothing in them could not be removed:" << m_filePath;
    }
    // Outcomes: Read with entries gives m_onDisk true; Damaged, moved aside, with whole entries
    // writes them to a new file; Damaged but not moved stays true, the file still holding them;
    // Missing, NotAFile and Unreadable find nothing and give true through found.isEmpty().
    QMutexLocker locker(&m_mutex);
    m_contents = found;
    if (setAside && !found.isEmpty()) {
        // The whole entries go on being kept in a file of their own.
        writeLocked();
    } else {
        m_onDisk = read == Read::Read || (read == Read::Damaged && !setAside) || found.isEmpty();
    }
    return found;
}

// The read's outcome is not checked: a partly damaged file still gives the names of its whole
// rows, and a link or missing file gives none.
QSet<QString> KeptChanges::thumbnailNames(const QString &filePath)
{
    Contents contents;
    readFile(filePath, contents);
    QSet<QString> names;
    for (const std::optional<QString> &location : std::as_const(contents.thumbnails)) {
        if (location)
            names.insert(*location);
    }
    return names;
}

void KeptChanges::update(const std::function<bool(Contents &)> &change)
{
    {
        QMutexLocker locker(&m_mutex);
        // change runs with m_mutex held, and the mutex is not recursive: it must not call members
        // of this object that lock.
        const bool changedContents = change(m_contents);
        // Nothing new, and the file holds it: no write.
        if (!changedContents && m_onDisk)
            return;
        // For example, nothing changed but the last write had failed: the write is retried, and
        // changed() is emitted only if m_onDisk turns true.
        const bool wasOnDisk = m_onDisk;
        writeLocked();
        // A write that failed again is no news.
        if (!changedContents && m_onDisk == wasOnDisk)
            return;
    }
    // Emitted after the lock is released, so directly connected slots may call back in.
    Q_EMIT changed();
}

bool KeptChanges::keepIssue(const QString &issueId, const IssueTexts &texts)
{
    // One issue through the batch path, so it gets the same comparison and single write.
    return keepIssues({{issueId, texts}});
}

// Issues whose texts equal what is kept are skipped; if all are, nothing is written unless the
// file is behind. The result is read after update, under the lock again.
bool KeptChanges::keepIssues(const QHash<QString, IssueTexts> &issues)
{
    update([&issues](Contents &contents) {
        bool changedAny = false;
        for (auto it = issues.cbegin(); it != issues.cend(); ++it) {
            const auto kept = contents.issues.constFind(it.key());
            if (kept != contents.issues.constEnd() && *kept == it.value())
                continue;
            contents.issues.insert(it.key(), it.value());
            changedAny = true;
        }
        return changedAny;
    });
    return isOnDisk();
}

void KeptChanges::forgetIssue(const QString &issueId)
{
    // Only an actual removal counts as a change; forgetting an unknown issue writes nothing unless
    // the file is behind.
    update([&issueId](Contents &contents) { return contents.issues.remove(issueId) > 0; });
}

bool KeptChanges::namesIssue(const QString &issueId) const
{
    QMutexLocker locker(&m_mutex);
    return m_contents.issues.contains(issueId);
}

// An absent thumbLocation is kept as a row of its own, written as null, distinct from having no
// row.
void KeptChanges::keepThumbnail(const QString &imageId, const std::optional<QString> &thumbLocation)
{
    update([&](Contents &contents) {
        const auto kept = contents.thumbnails.constFind(imageId);
        if (kept != contents.thumbnails.constEnd() && *kept == thumbLocation)
            return false;
        contents.thumbnails.insert(imageId, thumbLocation);
        return true;
    });
}

void KeptChanges::forgetThumbnail(const QString &imageId)
{
    update([&imageId](Contents &contents) { return contents.thumbnails.remove(imageId) > 0; });
}

KeptChanges::Contents KeptChanges::contents() const
{
    QMutexLocker locker(&m_mutex);
    return m_contents;
}

bool KeptChanges::isEmpty() const
{
    QMutexLocker locker(&m_mutex);
    return m_contents.isEmpty();
}

bool KeptChanges::isOnDisk() const
{
    QMutexLocker locker(&m_mutex);
    return m_onDisk;
}

// With a link or non-file in place only empty contents count as held; empty contents remove the
// file; otherwise the whole file is written, and on failure the older file is removed.
void KeptChanges::writeLocked()
{
    const QFileInfo info(m_filePath);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        // Never written through, never removed: it is not the app's to change.
        qCWarning(lcRepository) << "Kept changes not written:" << m_filePath << "is a link or not a file";
        m_onDisk = m_contents.isEmpty();
        return;
    }
    if (m_contents.isEmpty()) {
        // Set true even when the removal below fails; nothing is left to keep.
        m_onDisk = true;
        if (info.isFile() && !QFile::remove(m_filePath))
            qCWarning(lcRepository) << "The kept changes were stored, but their file could not be removed:" << m_filePath;
        return;
    }
    QString error;
    // serialise gives the same bytes for the same contents, so rewriting an unchanged state writes
    // an equal file.
    if (writeWholeFile(m_filePath, serialise(m_contents), &error)) {
        m_onDisk = true;
        return;
    }
    m_onDisk = false;
    qCWarning(lcRepository) << "Kept changes not written:" << m_filePath << error;
    // An older file would bring back texts older than what the store may take meanwhile.
    if (info.isFile() && !QFile::remove(m_filePath))
        qCWarning(lcRepository) << "The older kept changes could not be removed:" << m_filePath;
}

} // namespace plumbrook
