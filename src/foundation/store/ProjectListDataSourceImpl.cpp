/*
 * Implements the data source over one object store: each public method queues its work on the
 * store context with perform(), which hands it a StoreConnection, and returns that work's future.
 * Writes run inside inTransaction(), which commits when the body returns success, rolls back on a
 * failure result or a StoreError, and reports a busy or full store as such. Reads build either row
 * structures (ProjectAssembler, joined by rowid) or records directly, with owners found by binary
 * search over ascending rowid vectors. Photograph operations encode the JPEG on the pool through
 * runSteps() and then wait for the store work. Each photograph file written in a transaction is
 * removed again on rollback, and files of a deleted image are removed only after commit.
 */
#include "foundation/store/ProjectListDataSourceImpl.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/records/RecordBuilding.h"
#include "foundation/store/FutureSteps.h"
#include "platform/files/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace plumbrook {

namespace {

// ---- Reading rows -------------------------------------------------------------------------

// Column lists in the order read*() expects; `t` qualifies them ("" or "i.").
#define PROJECT_COLUMNS "project_id, title, short_description, project_date, reference, location, client, created_at"
// Columns 0 to 6: issue_id, title, comment, assigned_to, "order", created_at, project_id. Callers
// append rowids, which they then read at 7 and 8. "order" is quoted because ORDER is an SQL
// keyword.
#define ISSUE_COLUMNS(t) t "issue_id, " t "title, " t "comment, " t "assigned_to, " t "\"order\", " t "created_at, " t "project_id"
// Columns 0 to 5, with issue_id at 5. readImage() never reads column 5, and callers append the
// owning issue's rowid at column 6.
#define IMAGE_COLUMNS(t) t "image_id, " t "location, " t "thumb_location, " t "thumb_revision, " t "created_at, " t "issue_id"

// Reads columns 0 to 7 of PROJECT_COLUMNS in that order. Only the identifier goes through
// requiredText(); every other field keeps whatever text() or dateTime() gives for a NULL column.
ProjectListItemDataModel readProject(const Statement &row)
{
    ProjectListItemDataModel project;
    project.projectId = row.requiredText(0);
    project.title = row.text(1);
    project.shortDescription = row.text(2);
    project.projectDate = row.dateTime(3);
    project.reference = row.text(4);
    project.location = row.text(5);
    project.client = row.text(6);
    project.createdAt = row.dateTime(7);
    return project;
}

// Column 6 fills projectId. The rowids a caller appends at 7 and 8 are left for the caller to
// read. The order is narrowed to qint32 by a plain cast.
IssueListItemDataModel readIssue(const Statement &row)
{
    IssueListItemDataModel issue;
    issue.issueId = row.requiredText(0);
    issue.title = row.text(1);
    issue.comment = row.text(2);
    issue.assignedTo = row.text(3);
    issue.order = qint32(row.integer(4));
    issue.createdAt = row.dateTime(5);
    issue.projectId = row.text(6);
    return issue;
}

// Column 5 (issue_id) is not read. The image's link to its issue is set afterwards by
// ProjectAssembler::addImage() or loadIssue(), from the issue model already built.
IssueImageDataModel readImage(const Statement &row)
{
    IssueImageDataModel image;
    image.imageId = row.requiredText(0);
    image.location = row.text(1);
    image.thumbLocation = row.text(2);
    image.thumbRevision = qint32(row.integer(3));
    image.createdAt = row.dateTime(4);
    return image;
}

/** Puts issues and photographs under their projects, joined by row id. */
class ProjectAssembler
{
public:
    // Sizes come from COUNT(*) queries run before the rows are stepped. They only reserve
    // capacity: more rows still append, and fewer waste nothing.
    void reserve(qsizetype projects, qsizetype issues)
    {
        m_projects.reserve(projects);
        m_projectIndex.reserve(projects);
        m_issueIndex.reserve(issues);
    }

    // Records the project's position under its rowid. Every project must be added before any
    // issue, because addIssue() finds owners only through this index.
    void addProject(ProjectListItemDataModel project, qint64 rowId)
    {
        m_projectIndex.insert(rowId, m_projects.size());
        m_projects.append(std::move(project));
    }

    // An issue whose project rowid was never added is dropped without a trace. Otherwise its
    // (project position, issue position) pair is kept, so that photographs can reach it by the
    // issue's rowid.
    void addIssue(IssueListItemDataModel issue, qint64 rowId, qint64 projectRowId)
    {
        auto project = m_projectIndex.constFind(projectRowId);
        if (project == m_projectIndex.constEnd())
            return;
        auto &issues = m_projects[project.value()].issues;
        m_issueIndex.insert(rowId, {project.value(), issues.size()});
        issues.append(std::move(issue));
    }

    // The photograph is linked to the issue's identifier and title as they stand at assembly time.
    // A photograph whose issue rowid is unknown is dropped.
    void addImage(IssueImageDataModel image, qint64 issueRowId)
    {
        auto position = m_issueIndex.constFind(issueRowId);
        if (position == m_issueIndex.constEnd())
            return;
        IssueListItemDataModel &issue = m_projects[position->first].issues[position->second];
        image.issue = IssueImageDataModel::IssueLink{issue.issueId, issue.title};
        issue.images.append(std::move(image));
    }

    // Moves the list out, so the assembler holds nothing afterwards; call it once, after all rows
    // are added.
    QList<ProjectListItemDataModel> take() { return std::move(m_projects); }

private:
    QList<ProjectListItemDataModel> m_projects;
    // Maps a project rowid to its position in m_projects. Positions stay valid while rows arrive,
    // because lists here only ever grow at the end.
    QHash<qint64, qsizetype> m_projectIndex;
    // Maps an issue rowid to the pair (position of its project in m_projects, position of the
    // issue in that project's issues).
    QHash<qint64, std::pair<qsizetype, qsizetype>> m_issueIndex;
};

// Zero when the statement yields no row. A COUNT(*) query always yields exactly one row, so for
// the callers here this is simply its first column.
qint64 countRows(Statement statement)
{
    return statement.step() ? statement.integer(0) : 0;
}

// Three passes in a fixed order: projects, then issues, then photographs, because each pass looks
// owners up in the index the previous pass filled. The JOINs leave out issues whose project row is
// gone and photographs whose issue row is gone. Each list comes in rowid order.
QList<ProjectListItemDataModel> loadAllProjects(StoreConnection &connection)
{
    ProjectAssembler assembler;
    assembler.reserve(countRows(connection.prepare("SELECT COUNT(*) FROM ProjectListItemDataModel")),
                      countRows(connection.prepare("SELECT COUNT(*) FROM IssueListItemDataModel")));
    Statement projects = connection.prepare("SELECT " PROJECT_COLUMNS ", rowid FROM ProjectListItemDataModel ORDER BY rowid");
    while (projects.step())
        assembler.addProject(readProject(projects), projects.integer(8));
    Statement issues = connection.prepare("SELECT " ISSUE_COLUMNS("i.") ", i.rowid, p.rowid FROM IssueListItemDataModel i "
                                          "JOIN ProjectListItemDataModel p USING (project_id) ORDER BY i.rowid");
    while (issues.step())
        assembler.addIssue(readIssue(issues), issues.integer(7), issues.integer(8));
    Statement images = connection.prepare("SELECT " IMAGE_COLUMNS("m.") ", i.rowid FROM IssueImageDataModel m "
                                          "JOIN IssueListItemDataModel i USING (issue_id) ORDER BY m.rowid");
    while (images.step())
        assembler.addImage(readImage(images), images.integer(6));
    return assembler.take();
}

/** Where `rowId` sits in ascending `rowIds`, or -1. */
qsizetype findRow(const std::vector<qint64> &rowIds, qint64 rowId)
{
    // Requires `rowIds` sorted ascending. Callers build it from queries ordered by rowid. Example:
    // over {3, 7, 12}, rowId 7 lands on index 1 and matches, giving 1; rowId 8 lands on 12, which
    // does not match, giving -1.
    const auto it = std::lower_bound(rowIds.begin(), rowIds.end(), rowId);
    return it != rowIds.end() && *it == rowId ? qsizetype(it - rowIds.begin()) : -1;
}

/** Every project's own fields as a record, in row id order, and the projects' row ids (ascending). */
QList<ProjectListItemModel> loadProjectFields(StoreConnection &connection, std::vector<qint64> &projectRows)
{
    using records::nonEmpty;
    // projectRows is filled in step with projects, so position k in one is position k in the
    // other. Ordering by rowid keeps projectRows ascending, as findRow() requires.
    const qint64 projectCount = countRows(connection.prepare("SELECT COUNT(*) FROM ProjectListItemDataModel"));
    QList<ProjectListItemModel> projects;
    projects.reserve(projectCount);
    projectRows.reserve(std::size_t(projectCount));
    Statement projectRow = connection.prepare("SELECT " PROJECT_COLUMNS ", rowid FROM ProjectListItemDataModel ORDER BY rowid");
    while (projectRow.step()) {
        ProjectListItemModel &project = projects.emplace_back();
        project.id = projectRow.requiredText(0);
        project.title = projectRow.text(1);
        project.description = nonEmpty(projectRow.text(2));
        project.projectDate = projectRow.dateTime(3);
        project.reference = nonEmpty(projectRow.text(4));
        project.location = nonEmpty(projectRow.text(5));
        project.client = nonEmpty(projectRow.text(6));
        project.createdAt = projectRow.dateTime(7);
        // The rowid at column 8 is pushed only after the record exists, which keeps the two lists
        // the same length.
        projectRows.push_back(projectRow.integer(8));
    }
    return projects;
}

/**
 * Every project as a record, each row turned into its record as it is stepped: no copy of the
 * rows is kept. Rows come in row id order, so an owner is found by a binary search over the
 * owners' row ids. The lists of issues are sized from counts; the photographs' are trimmed.
 */
QList<ProjectListItemModel> loadAllProjectRecords(StoreConnection &connection, const FileUtility &files)
{
    using records::nonEmpty;
    // Parallel to `projects` and ascending; filled by loadProjectFields().
    std::vector<qint64> projectRows;
    QList<ProjectListItemModel> projects = loadProjectFields(connection, projectRows);

    std::size_t issueCount = 0;
    // Issue counts per project rowid. They serve only to reserve each project's issue list and to
    // size issueRows and issuePlaces. Projects without issues produce no row here.
    Statement issueCounts = connection.prepare("SELECT p.rowid, COUNT(*) FROM ProjectListItemDataModel p "
                                               "JOIN IssueListItemDataModel i USING (project_id) GROUP BY p.rowid");
    while (issueCounts.step()) {
        // A project rowid that is not in projectRows is skipped, and its count is not added to the
        // total.
        const qsizetype owner = findRow(projectRows, issueCounts.integer(0));
        if (owner >= 0) {
            projects[owner].issues.reserve(issueCounts.integer(1));
            issueCount += std::size_t(issueCounts.integer(1));
        }
    }

    // Where an issue record sits: the project's position and the issue's position in that
    // project's list. Kept parallel to issueRows, so one findRow() result indexes both.
    struct IssuePlace
    {
        qsizetype project;
        qsizetype index;
        bool emptyTitle; // the photographs carry the title as stored
    };
    std::vector<qint64> issueRows;
    std::vector<IssuePlace> issuePlaces;
    issueRows.reserve(issueCount);
    issuePlaces.reserve(issueCount);
    Statement issueRow = connection.prepare("SELECT " ISSUE_COLUMNS("i.") ", i.rowid, p.rowid FROM IssueListItemDataModel i "
                                            "JOIN ProjectListItemDataModel p USING (project_id) ORDER BY i.rowid");
    while (issueRow.step()) {
        // Issue rowid at 7, project rowid at 8. An issue whose project was not read is skipped,
        // and it gets no entry in issueRows.
        const qsizetype owner = findRow(projectRows, issueRow.integer(8));
        if (owner < 0)
            continue;
        QList<IssueListItemModel> &issues = projects[owner].issues;
        IssueListItemModel &issue = issues.emplace_back();
        issue.id = issueRow.requiredText(0);
        std::optional<QString> title = issueRow.text(1);
        // nonEmpty() is applied to the record's own title on the next line, so this flag keeps,
        // for the photographs, whether the stored title was a present but empty string.
        const bool emptyTitle = title && title->isEmpty();
        issue.title = nonEmpty(std::move(title));
        issue.comment = nonEmpty(issueRow.text(2));
        issue.assignee = nonEmpty(issueRow.text(3));
        issue.order = qint32(issueRow.integer(4));
        issue.createdAt = issueRow.dateTime(5);
        // Stays ascending: rows come ordered by i.rowid, and a skipped row pushes nothing.
        issueRows.push_back(issueRow.integer(7));
        // size() - 1 is the position of the issue just emplaced, which later reads and writes of
        // issues by position rely on.
        issuePlaces.push_back({owner, issues.size() - 1, emptyTitle});
    }

    // Both folders are resolved once here and used for every photograph in the loop below.
    const DocumentFolder &imagesFolder = DocumentFolder::of(files.userDocumentUrl(), FileUtility::imagesFolder);
    const DocumentFolder &thumbFolder = DocumentFolder::of(files.userDocumentUrl(), FileUtility::thumbFolder);
    // One shared present-but-empty title, handed to every photograph whose issue's stored title
    // was empty.
    const OptionalText emptyText(QString::fromLatin1(""));
    Statement imageRow = connection.prepare("SELECT " IMAGE_COLUMNS("m.") ", i.rowid FROM IssueImageDataModel m "
                                            "JOIN IssueListItemDataModel i USING (issue_id) ORDER BY m.rowid");
    while (imageRow.step()) {
        // Column 6 is the issue's rowid. Photographs of issues skipped above are skipped too,
        // since those rowids never entered issueRows.
        const qsizetype at = findRow(issueRows, imageRow.integer(6));
        if (at < 0)
            continue;
        const IssuePlace &place = issuePlaces[std::size_t(at)];
        IssueListItemModel &issue = projects[place.project].issues[place.index];
        const std::optional<QString> location = imageRow.text(1);
        std::optional<QString> thumbLocation = imageRow.text(2);
        // A thumbnail is named as its photograph: both URLs then share one copy of the name.
        if (location && thumbLocation && *thumbLocation == *location)
            thumbLocation = location;
        // Built with the issue's identifier and title (or emptyText), the photograph and thumbnail
        // names, the thumbnail revision narrowed to qint32, and the creation time.
        issue.images.append(records::imageRecord(imagesFolder, thumbFolder, imageRow.requiredText(0), issue.id,
                                                 place.emptyTitle ? emptyText : issue.title, location, thumbLocation,
                                                 qint32(imageRow.integer(3)), imageRow.dateTime(4)));
    }

    // Runs only after every photograph has been appended, because finishIssue() orders an issue's
    // photographs. finishProject() follows once its issues are finished.
    for (ProjectListItemModel &project : projects) {
        for (IssueListItemModel &issue : project.issues) {
            // Counting photographs per issue would cost as much as reading them: trim instead.
            if (issue.images.capacity() > issue.images.size())
                issue.images.squeeze();
            records::finishIssue(issue);
        }
        records::finishProject(project);
    }
    return projects;
}

/** What orders an issue among its project's issues, as sortIssues() does. */
struct IssueKey
{
    // Compared first by order, then by created_at, then by identifier. With std::optional, an
    // absent time sorts before any present one: {2, absent, "b"} is less than {2, 5, "a"}.
    qint32 order = 0;
    std::optional<qint64> createdAt;
    QString id;

    /** The key in columns 0 ("order") and 1 (created_at), and with `withId` the identifier in 2. */
    static IssueKey of(const Statement &row, bool withId)
    {
        // A NULL created_at becomes an absent time rather than 0. The identifier is read only with
        // `withId`, leaving it empty otherwise.
        return {qint32(row.integer(0)), row.isNull(1) ? std::nullopt : std::optional(row.integer(1)),
                withId ? row.requiredText(2) : QString()};
    }
    bool operator<(const IssueKey &other) const
    {
        // std::tie compares member by member, so the identifier decides only when both order and
        // time are equal.
        return std::tie(order, createdAt, id) < std::tie(other.order, other.createdAt, other.id);
    }
};

/**
 * Every project as a record without its issues: the fields, the number of issues, and the
 * thumbImage that loadAllProjectRecords() gives it. Only the first issue's photographs are read;
 * a project whose first issue has none has its issues ordered and read until one has. The list's
 * rows are drawn in 0.90x the time of reading every issue (coldstart_bench --against, 2 cores).
 */
QList<ProjectListItemModel> loadAllProjectSummaries(StoreConnection &connection, const FileUtility &files)
{
    // Some two thousand statements read one state of the file, its locks taken once: the read in
    // 0.73x the time (project_list_fetch_bench), the rows drawn in 0.96x (coldstart_bench, 2 cores).
    const ReadSnapshot snapshot(connection);
    // Read inside the snapshot, so the project list and the issue rows below come from one state
    // of the file.
    std::vector<qint64> projectRows;
    QList<ProjectListItemModel> projects = loadProjectFields(connection, projectRows);

    // Each project's first issue. The identifier is read only where the order and the time do not decide.
    std::vector<std::optional<IssueKey>> firstIssues(std::size_t(projects.size()));
    // Issue count per project position, stored as unreadIssueCount below.
    std::vector<qsizetype> issueCounts(std::size_t(projects.size()), 0);
    // No ORDER BY is needed: the first issue is chosen by comparing keys, not by the order of the
    // rows.
    Statement issueRow = connection.prepare("SELECT i.\"order\", i.created_at, i.issue_id, p.rowid FROM IssueListItemDataModel i "
                                            "JOIN ProjectListItemDataModel p USING (project_id)");
    while (issueRow.step()) {
        const qsizetype owner = findRow(projectRows, issueRow.integer(3));
        if (owner < 0)
            continue;
        ++issueCounts[std::size_t(owner)];
        std::optional<IssueKey> &first = firstIssues[std::size_t(owner)];
        IssueKey key = IssueKey::of(issueRow, false);
        // When the current first is strictly ahead on order and time, the identifier is never
        // read. Example: with first {1, 100}, key {1, 200} is skipped at once, while key {1, 100}
        // goes on to read its identifier so the smaller one wins.
        if (first && std::tie(first->order, first->createdAt) < std::tie(key.order, key.createdAt))
            continue;
        key.id = issueRow.requiredText(2);
        // The first row of a project always becomes its first issue; after that, a full key
        // comparison decides.
        if (!first || key < *first)
            first = std::move(key);
    }

    const DocumentFolder &imagesFolder = DocumentFolder::of(files.userDocumentUrl(), FileUtility::imagesFolder);
    // The file of an issue's oldest photograph, as finishIssue() orders them (an empty URL where
    // its name is no plain file name), or nothing for an issue without photographs. Only the
    // oldest one's file name is read.
    const auto pictureOf = [&](const QString &issueId) -> std::optional<DocumentUrl> {
        // A fresh statement is prepared for each call, one per issue tried.
        Statement imageRow = connection.prepare("SELECT created_at, image_id, location FROM IssueImageDataModel WHERE issue_id = ?1");
        imageRow.bindAll(issueId);
        std::optional<qint64> oldestTime;
        QString oldestId;
        std::optional<QString> oldestLocation;
        while (imageRow.step()) {
            // As a record made now: a photograph without a time takes the time of reading.
            const qint64 time = imageRow.isNull(0) ? QDateTime::currentMSecsSinceEpoch() : imageRow.integer(0);
            // Keeps the earliest time, and among equal times the smallest identifier. Example:
            // rows (50, "b"), (50, "a"), (40, "c") keep (40, "c"); without the last row, (50, "a")
            // would be kept.
            if (oldestTime && *oldestTime < time)
                continue;
            QString id = imageRow.requiredText(1);
            if (oldestTime && *oldestTime == time && !(id < oldestId))
                continue;
            oldestTime = time;
            oldestId = std::move(id);
            oldestLocation = imageRow.text(2);
        }
        // No photographs at all gives nothing, so the caller goes on to the next issue in order.
        if (!oldestTime)
            return std::nullopt;
        // A photograph whose name is missing or not a plain file name still counts as found: the
        // empty URL becomes the thumbImage and ends the search.
        if (!oldestLocation || !FileUtility::isPlainFileName(*oldestLocation))
            return DocumentUrl();
        return DocumentUrl::inFolder(imagesFolder, *oldestLocation);
    };
    // A project without issues keeps its default thumbImage and only gets its count.
    for (qsizetype at = 0; at < projects.size(); ++at) {
        ProjectListItemModel &project = projects[at];
        project.unreadIssueCount = issueCounts[std::size_t(at)];
        const std::optional<IssueKey> &first = firstIssues[std::size_t(at)];
        if (!first)
            continue;
        // The common case: the first issue has a photograph, so no issue keys are read.
        if (auto picture = pictureOf(first->id)) {
            project.thumbImage = *picture;
            continue;
        }
        // Fallback path: all of the project's issue keys are read and sorted by the same ordering,
        // and the first issue, already tried, is skipped.
        std::vector<IssueKey> keys;
        Statement keyRow = connection.prepare("SELECT \"order\", created_at, issue_id FROM IssueListItemDataModel WHERE project_id = ?1");
        keyRow.bindAll(project.idText());
        while (keyRow.step())
            keys.push_back(IssueKey::of(keyRow, true));
        std::sort(keys.begin(), keys.end());
        for (const IssueKey &key : keys) {
            if (key.id == first->id)
                continue;
            if (auto picture = pictureOf(key.id)) {
                project.thumbImage = *picture;
                break;
            }
        }
    }
    return projects;
}

// Only the requested project is read. It is added to the assembler before its issues, as
// addIssue() requires, and nothing is returned when no row carries the identifier.
std::optional<ProjectListItemDataModel> loadProject(StoreConnection &connection, const QString &projectId)
{
    ProjectAssembler assembler;
    Statement project = connection.prepare("SELECT " PROJECT_COLUMNS ", rowid FROM ProjectListItemDataModel WHERE project_id = ?1");
    project.bindAll(projectId);
    if (!project.step())
        return std::nullopt;
    assembler.addProject(readProject(project), project.integer(8));
    // The JOIN still gives p.rowid at column 8, which addIssue() needs to find the one project
    // added above.
    Statement issues = connection.prepare("SELECT " ISSUE_COLUMNS("i.") ", i.rowid, p.rowid FROM IssueListItemDataModel i "
                                          "JOIN ProjectListItemDataModel p USING (project_id) "
                                          "WHERE i.project_id = ?1 ORDER BY i.rowid");
    issues.bindAll(projectId);
    while (issues.step())
        assembler.addIssue(readIssue(issues), issues.integer(7), issues.integer(8));
    Statement images = connection.prepare("SELECT " IMAGE_COLUMNS("m.") ", i.rowid FROM IssueImageDataModel m "
                                          "JOIN IssueListItemDataModel i USING (issue_id) "
                                          "WHERE i.project_id = ?1 ORDER BY m.rowid");
    images.bindAll(projectId);
    while (images.step())
        assembler.addImage(readImage(images), images.integer(6));
    // takeFirst() takes the single project added above, with its issues and photographs attached.
    return assembler.take().takeFirst();
}

// Reads one issue whatever its project, including one whose project row is gone. Its photographs
// come in rowid order and are linked to the issue directly, without the assembler.
std::optional<IssueListItemDataModel> loadIssue(StoreConnection &connection, const QString &issueId)
{
    Statement row = connection.prepare("SELECT " ISSUE_COLUMNS("") " FROM IssueListItemDataModel WHERE issue_id = ?1");
    row.bindAll(issueId);
    if (!row.step())
        return std::nullopt;
    IssueListItemDataModel issue = readIssue(row);
    Statement images = connection.prepare("SELECT " IMAGE_COLUMNS("") " FROM IssueImageDataModel "
                                          "WHERE issue_id = ?1 ORDER BY rowid");
    images.bindAll(issueId);
    while (images.step()) {
        IssueImageDataModel image = readImage(images);
        image.issue = IssueImageDataModel::IssueLink{issue.issueId, issue.title};
        issue.images.append(std::move(image));
    }
    return issue;
}

// True when at least one row carries the identifier.
bool projectExists(StoreConnection &connection, const QString &projectId)
{
    Statement row = connection.prepare("SELECT 1 FROM ProjectListItemDataModel WHERE project_id = ?1");
    row.bindAll(projectId);
    return row.step();
}

// ---- Writing rows -------------------------------------------------------------------------

/** Where a new issue goes: its number for the title and its order at the end of the project. */
struct IssuePlacement
{
    qint64 number;
    qint32 order;
};

// The title number is the issue count plus one, and the order is one past the highest order.
// Example: orders 0, 3 and 4 give number 4 and order 5; a project without issues gives number 1
// and order 0, because MAX is NULL.
IssuePlacement placeNewIssue(StoreConnection &connection, const QString &projectId)
{
    Statement row = connection.prepare("SELECT COUNT(*), MAX(\"order\") FROM IssueListItemDataModel WHERE project_id = ?1");
    row.bindAll(projectId);
    // An aggregate query always yields one row, so the result of step() is not checked.
    row.step();
    const qint64 count = row.integer(0);
    const qint64 next = row.isNull(1) ? 0 : row.integer(1) + 1;
    // The order is clamped to the qint32 range, so a project whose highest order is already
    // 2147483647 gets that same order again.
    return {count + 1, qint32(std::min<qint64>(next, std::numeric_limits<qint32>::max()))};
}

QString insertIssue(StoreConnection &connection, const QString &projectId, const std::optional<QString> &title,
                    const std::optional<QString> &comment, const std::optional<QString> &assignee, qint32 order)
{
    // As on every insert: a new identifier and the insertion time.
    const QString issueId = newUuidString();
    // The order is widened to qint64 for binding. The creation time is bound as an optional so
    // that it goes through the same binding as the nullable columns.
    connection
        .prepare("INSERT INTO IssueListItemDataModel (issue_id, project_id, title, comment, assigned_to, \"order\", created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(issueId, projectId, title, comment, assignee, qint64(order),
                 std::optional<QDateTime>(QDateTime::currentDateTime()))
        .run();
    return issueId;
}

// The model returned is built in memory from the same values that are inserted; nothing is read
// back. The row starts without a thumbnail and at revision 0.
IssueImageDataModel insertImage(StoreConnection &connection, const QString &issueId,
                                const std::optional<QString> &issueTitle, const QString &fileName)
{
    IssueImageDataModel image;
    image.imageId = newUuidString();
    image.location = fileName;
    image.createdAt = QDateTime::currentDateTime();
    image.issue = IssueImageDataModel::IssueLink{issueId, issueTitle};
    connection
        .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, thumb_revision, created_at) "
                 "VALUES (?1, ?2, ?3, NULL, 0, ?4)")
        .bindAll(image.imageId, issueId, fileName, image.createdAt)
        .run();
    return image;
}

/**
 * Writes a photograph under a new name in Documents/images; the file goes again if the
 * transaction rolls back. The file name, or the write error.
 */
TaskResult<QString> writePhotograph(Transaction &transaction, const FileUtility &files, const QByteArray &jpeg)
{
    // An empty encoding is refused before any file is written or any name is made.
    if (jpeg.isEmpty())
        return TaskResult<QString>::failure(QStringLiteral("Failed to save image"));
    const QString fileName = newUuidString() + QStringLiteral(".jpeg");
    const QString path = files.documentPath(FileUtility::imagesFolder, fileName);
    // The images folder is created on demand before the first write.
    FileUtility::createParentDirectoryIfNeeded(path);
    QString error;
    if (!writeWholeFile(path, jpeg, &error))
        return TaskResult<QString>::failure(error);
    // The rollback hook is registered only once the file exists, so the path it removes is one
    // this call wrote.
    transaction.onRollback([path] { QFile::remove(path); });
    return TaskResult<QString>::success(fileName);
}

// Only plain file names are joined to the folder, so a stored name that is absent or has other
// path parts removes nothing. A failure is only logged, since this runs after the commit.
void removeDocument(const FileUtility &files, const char *folder, const std::optional<QString> &fileName)
{
    if (!fileName || !FileUtility::isPlainFileName(*fileName))
        return;
    const QString path = files.documentPath(folder, *fileName);
    if (auto removed = FileUtility::removeItemIfExists(path); !removed)
        qCWarning(lcDataSource) << "Could not remove" << path;
}

/**
 * A store that could not take the work now: busy (another program holds its write lock) or full.
 * Told as such whatever the operation would say of its own failures, so that nobody reads "not
 * found" for a row that is there, and the caller knows the same work may succeed later.
 */
std::optional<GeneralError> unavailableStore(const StoreError &error)
{
    // Busy is checked before full. Neither leads to nullopt, which tells the caller to use its own
    // message.
    if (error.isBusy())
        return GeneralError::storeBusy();
    if (error.isFull())
        return GeneralError::storeFull();
    return std::nullopt;
}

/** A read's failure: a busy or full store as such, anything else as `otherwise`. */
template <typename T>
TaskResult<T> readFailure(const StoreError &error, GeneralError otherwise = {})
{
    // Without `otherwise`, anything else fails with a default GeneralError, a failure without a
    // message.
    return TaskResult<T>::failure(unavailableStore(error).value_or(std::move(otherwise)));
}

/**
 * Runs `body` in one transaction: a failure result or a StoreError rolls everything back.
 * `onError` turns a StoreError into the operation's failure; a busy or full store is told as such.
 */
template <typename T, typename Body, typename OnError>
TaskResult<T> inTransaction(StoreConnection &connection, Body &&body, OnError &&onError)
{
    // The body receives the transaction so that it can register onRollback() and afterCommit()
    // work. A StoreError from the body, from commit() or from rollback() all lands in the catch.
    try {
        Transaction transaction(connection);
        TaskResult<T> result = body(transaction);
        if (result)
            transaction.commit();
        else
            transaction.rollback();
        return result;
    } catch (const StoreError &error) {
        qCWarning(lcDataSource) << "Store error:" << error.message();
        // onError is always called, even for a busy or full store whose result is then replaced,
        // so logging inside an onError still happens.
        TaskResult<T> failure = onError(error);
        if (const std::optional<GeneralError> unavailable = unavailableStore(error))
            return TaskResult<T>::failure(*unavailable);
        return failure;
    }
}

template <typename T>
auto failWith(const QString &message)
{
    // The error's own text is dropped in favour of a fixed message.
    return [message](const StoreError &) { return TaskResult<T>::failure(message); };
}

template <typename T>
auto failWithStoreMessage()
{
    // Passes the store's own message through as the failure text.
    return [](const StoreError &error) { return TaskResult<T>::failure(error.message()); };
}

// Steps in order: check the project, place the issue, insert the issue row, write the file, insert
// the photograph row. When the file cannot be written, the failure result rolls back the issue
// row. When the last insert throws, the rollback also removes the file.
TaskResult<IssueImageDataModel> insertIssueWithPhotograph(StoreConnection &connection, const FileUtility &files,
                                                          const QString &projectId, const QByteArray &jpeg)
{
    using Result = TaskResult<IssueImageDataModel>;
    return inTransaction<IssueImageDataModel>(
        connection,
        [&](Transaction &transaction) -> Result {
            if (!projectExists(connection, projectId))
                return Result::failure(QStringLiteral("Project not found"));
            const IssuePlacement placement = placeNewIssue(connection, projectId);
            // The title is always "Issue <n>" from placeNewIssue(); the same text is given to the
            // photograph's issue link.
            const QString title = QStringLiteral("Issue ") + QString::number(placement.number);
            const QString issueId = insertIssue(connection, projectId, title, std::nullopt, std::nullopt, placement.order);
            const TaskResult<QString> file = writePhotograph(transaction, files, jpeg);
            if (!file)
                return Result::failure(file.error());
            return Result::success(insertImage(connection, issueId, title, file.value()));
        },
        failWithStoreMessage<IssueImageDataModel>());
}

TaskResult<void> insertPhotographOnIssue(StoreConnection &connection, const FileUtility &files, const QString &issueId,
                                         const QByteArray &jpeg)
{
    using Result = TaskResult<void>;
    return inTransaction<void>(
        connection,
        [&](Transaction &transaction) -> Result {
            // The issue's title is read so that the new photograph's issue link carries it.
            Statement issue = connection.prepare("SELECT title FROM IssueListItemDataModel WHERE issue_id = ?1");
            issue.bindAll(issueId);
            if (!issue.step())
                return Result::failure(QStringLiteral("Issue not found"));
            const std::optional<QString> title = issue.text(0);
            const TaskResult<QString> file = writePhotograph(transaction, files, jpeg);
            if (!file)
                return Result::failure(file.error());
            insertImage(connection, issueId, title, file.value());
            return Result::success();
        },
        failWithStoreMessage<void>());
}

/** Encodes `image` on this thread and waits for the store to keep it as a new issue. */
std::optional<TaskResult<IssueImageDataModel>> addIssueWithImageHere(const std::shared_ptr<ObjectStore> &context,
                                                                     const FileUtility &files,
                                                                     const QString &projectId, const QImage &image)
{
    // Scaled to newIssueMaxDimension and encoded at quality 1.0 on the calling thread, before any
    // store work is queued. jpeg is captured by value, so the store work owns its copy.
    const QByteArray jpeg = images::encodeJpeg(images::resized(image, images::newIssueMaxDimension), 1.0);
    return awaitResult(context->perform([&files, projectId, jpeg](StoreConnection &connection) {
        return insertIssueWithPhotograph(connection, files, projectId, jpeg);
    }));
}

QFuture<TaskResult<IssueImageDataModel>> addIssueWithImageOn(const std::shared_ptr<ObjectStore> &context,
                                                             const FileUtility &files, const QString &projectId,
                                                             const QImage &image)
{
    // `files` is captured by reference, so the FileUtility must outlive the queued work; the image
    // and project identifier are copied.
    return runSteps<TaskResult<IssueImageDataModel>>([context, &files, projectId, image] {
        return addIssueWithImageHere(context, files, projectId, image);
    });
}

/** Reads the whole project list with `load`; a failure is logged at `level` and told as readFailure() tells it. */
template <typename Load>
auto readProjectList(ObjectStore &context, Load load, QtMsgType level = QtWarningMsg)
{
    // The loader is moved into the store work. List is whatever the loader returns, so one helper
    // serves both row models and records.
    return context.perform([load = std::move(load), level](StoreConnection &connection) {
        using List = decltype(load(connection));
        try {
            return TaskResult<List>::success(load(connection));
        } catch (const StoreError &error) {
            const QString text = QStringLiteral("Failed to fetch projects: ") + error.message();
            // The level only chooses debug or warning logging; the failure returned is the same
            // either way.
            if (level == QtDebugMsg)
                qCDebug(lcDataSource).noquote() << text;
            else
                qCWarning(lcDataSource).noquote() << text;
            return readFailure<List>(error);
        }
    });
}

} // namespace

// Keeps `files` for later work, which captures it by reference, so the FileUtility must outlive
// this object and its queued work.
ProjectListDataSourceImpl::ProjectListDataSourceImpl(std::shared_ptr<ObjectStore> context, const FileUtility &files)
    : m_context(std::move(context))
    , m_files(files)
{
}

QFuture<TaskResult<QList<ProjectListItemDataModel>>> ProjectListDataSourceImpl::fetchProjects()
{
    // Row models with nested issues and photographs, built by the rowid assembler.
    return readProjectList(*m_context, [](StoreConnection &connection) { return loadAllProjects(connection); });
}

QFuture<TaskResult<QList<ProjectListItemModel>>> ProjectListDataSourceImpl::fetchProjectRecords()
{
    // Records built straight from the rows, with the document folders taken from m_files.
    return readProjectList(*m_context, [&files = m_files](StoreConnection &connection) {
        return loadAllProjectRecords(connection, files);
    });
}

QFuture<TaskResult<QList<ProjectListItemModel>>> ProjectListDataSourceImpl::fetchProjectSummaries()
{
    // Quiet: the full read that follows it reports the failure.
    return readProjectList(
        *m_context, [&files = m_files](StoreConnection &connection) { return loadAllProjectSummaries(connection, files); },
        QtDebugMsg);
}

QFuture<TaskResult<QString>> ProjectListDataSourceImpl::createProject(const CreateProjectInfo &info)
{
    // `info` is copied into the work, since the work runs later on the store thread.
    return m_context->perform([info](StoreConnection &connection) {
        return inTransaction<QString>(
            connection,
            [&](Transaction &) {
                const QString projectId = newUuidString();
                connection
                    .prepare("INSERT INTO ProjectListItemDataModel (project_id, title, short_description, project_date, "
                             "reference, location, client, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                    .bindAll(projectId, info.title, info.description, info.projectDate, info.reference, info.location,
                             info.client, std::optional<QDateTime>(QDateTime::currentDateTime()))
                    .run();
                return TaskResult<QString>::success(projectId);
            },
            failWith<QString>(QStringLiteral("Unable to save project")));
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::updateProject(const QString &id, const UpdateProjectInfo &info)
{
    return m_context->perform([id, info](StoreConnection &connection) {
        return inTransaction<void>(
            connection,
            [&](Transaction &) {
                connection
                    .prepare("UPDATE ProjectListItemDataModel SET title = ?2, short_description = ?3, project_date = ?4, "
                             "reference = ?5, location = ?6, client = ?7 WHERE project_id = ?1")
                    .bindAll(id, info.title, info.description, info.projectDate, info.reference, info.location, info.client)
                    .run();
                // No changed row means no project carries the identifier; the failure result rolls
                // the transaction back.
                if (connection.changes() == 0)
                    return TaskResult<void>::failure(QStringLiteral("Project not found"));
                return TaskResult<void>::success();
            },
            failWith<void>(QStringLiteral("Unable to save project")));
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::deleteProjects(const QStringList &ids)
{
    return m_context->perform([ids](StoreConnection &connection) {
        return inTransaction<void>(
            connection,
            [&](Transaction &) {
                // Identifiers that match no row are passed over silently, and an empty list
                // commits an empty transaction.
                for (const QString &id : ids)
                    connection.prepare("DELETE FROM ProjectListItemDataModel WHERE project_id = ?1").bindAll(id).run();
                return TaskResult<void>::success();
            },
            failWith<void>(QStringLiteral("Unable to delete")));
    });
}

QFuture<TaskResult<ProjectListItemDataModel>> ProjectListDataSourceImpl::getProjectDetails(const QString &id)
{
    // A missing project fails without a message. A store error is logged and fails through
    // readFailure() with the default error, or as busy or full.
    return m_context->perform([id](StoreConnection &connection) {
        using Result = TaskResult<ProjectListItemDataModel>;
        try {
            if (auto project = loadProject(connection, id))
                return Result::success(std::move(*project));
        } catch (const StoreError &error) {
            qCWarning(lcDataSource) << "Failed to fetch project:" << error.message();
            return readFailure<ProjectListItemDataModel>(error);
        }
        return Result::failure();
    });
}

QFuture<QList<TaskResult<IssueImageDataModel>>> ProjectListDataSourceImpl::addIssuesWithImages(
    const QString &projectId, const QList<QImage> &images)
{
    using Results = QList<TaskResult<IssueImageDataModel>>;
    // One after another, in the order given: each issue takes the next place in the project.
    return runSteps<Results>([context = m_context, &files = m_files, projectId, images]() -> std::optional<Results> {
        Results results;
        for (const QImage &image : images) {
            auto result = addIssueWithImageHere(context, files, projectId, image);
            // Each photograph commits in its own transaction, so issues added before a step that
            // yields nothing stay in the store while the whole call yields nothing.
            if (!result)
                return std::nullopt;
            results.append(std::move(*result));
        }
        return results;
    });
}

QFuture<TaskResult<IssueImageDataModel>> ProjectListDataSourceImpl::addIssueWithImage(const QString &projectId,
                                                                                      const QImage &image)
{
    // Runs the same steps as one entry of addIssuesWithImages().
    return addIssueWithImageOn(m_context, m_files, projectId, image);
}

QFuture<TaskResult<IssueListItemDataModel>> ProjectListDataSourceImpl::getIssueDetails(const QString &id)
{
    return m_context->perform([id](StoreConnection &connection) {
        using Result = TaskResult<IssueListItemDataModel>;
        try {
            if (auto issue = loadIssue(connection, id))
                return Result::success(std::move(*issue));
        } catch (const StoreError &error) {
            qCWarning(lcDataSource) << "Failed to fetch issue:" << error.message();
            // A store error other than busy or full is reported as "Issue not found", the same as
            // a missing row.
            return readFailure<IssueListItemDataModel>(error, GeneralError(QStringLiteral("Issue not found")));
        }
        return Result::failure(QStringLiteral("Issue not found"));
    });
}

QFuture<TaskResult<QString>> ProjectListDataSourceImpl::createIssue(const QString &projectId,
                                                                    const std::optional<QString> &title,
                                                                    const std::optional<QString> &comment,
                                                                    const std::optional<QString> &assignee)
{
    // [=] copies every argument into the work, since it runs later on the store thread.
    return m_context->perform([=](StoreConnection &connection) {
        using Result = TaskResult<QString>;
        return inTransaction<QString>(
            connection,
            [&](Transaction &) {
                if (!projectExists(connection, projectId))
                    return Result::failure(QStringLiteral("Invalid project Id"));
                const IssuePlacement placement = placeNewIssue(connection, projectId);
                // A given title is kept even when empty; only an absent title takes "Issue <n>".
                const QString issueTitle = title.value_or(QStringLiteral("Issue ") + QString::number(placement.number));
                return Result::success(insertIssue(connection, projectId, issueTitle, comment, assignee, placement.order));
            },
            failWith<QString>(QStringLiteral("Error saving issue")));
    });
}

QFuture<TaskResult<IssueListItemDataModel>> ProjectListDataSourceImpl::updateIssue(const QString &issueId,
                                                                                   const QString &title,
                                                                                   const QString &comment,
                                                                                   const QString &assignee)
{
    return m_context->perform([=](StoreConnection &connection) {
        using Result = TaskResult<IssueListItemDataModel>;
        // Empty text is stored as NULL. Example: updateIssue(id, "", "note", "") keeps only the
        // comment.
        const auto orAbsent = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        // The message changes after the existence check. A store error while reading therefore
        // tells "Issue not found", and one during the update tells "Error saving issue". onError
        // reads it by reference inside the catch, while it is still alive.
        QString failure = QStringLiteral("Issue not found");
        return inTransaction<IssueListItemDataModel>(
            connection,
            [&](Transaction &) {
                if (!loadIssue(connection, issueId))
                    return Result::failure(failure);
                failure = QStringLiteral("Error saving issue");
                connection
                    .prepare("UPDATE IssueListItemDataModel SET title = ?2, comment = ?3, assigned_to = ?4 WHERE issue_id = ?1")
                    .bindAll(issueId, orAbsent(title), orAbsent(comment), orAbsent(assignee))
                    .run();
                // The row was found earlier in the same transaction, so the dereference has a
                // value; the issue is read back with its photographs.
                return Result::success(*loadIssue(connection, issueId));
            },
            [&failure](const StoreError &) { return Result::failure(failure); });
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::addImageToIssue(const QString &issueId, const QImage &image)
{
    return runSteps<TaskResult<void>>([context = m_context, &files = m_files, issueId, image] {
        // Encoded at its own size and quality 1.0 on the pool thread; the store work only writes
        // the file and the row.
        const QByteArray jpeg = images::encodeJpeg(image, 1.0);
        return awaitResult(context->perform([&files, issueId, jpeg](StoreConnection &connection) {
            return insertPhotographOnIssue(connection, files, issueId, jpeg);
        }));
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::deleteIssue(const QString &id)
{
    return m_context->perform([id](StoreConnection &connection) {
        return inTransaction<void>(
            connection,
            [&](Transaction &) {
                // changes() tells whether a row carried the identifier; none means "Issue not
                // found", and the transaction rolls back.
                connection.prepare("DELETE FROM IssueListItemDataModel WHERE issue_id = ?1").bindAll(id).run();
                if (connection.changes() == 0)
                    return TaskResult<void>::failure(QStringLiteral("Issue not found"));
                return TaskResult<void>::success();
            },
            failWith<void>(QStringLiteral("Unable to delete")));
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::deleteImage(const QString &id)
{
    return m_context->perform([id, &files = m_files](StoreConnection &connection) {
        using Result = TaskResult<void>;
        QString failure = QStringLiteral("Image not found");
        return inTransaction<void>(
            connection,
            [&](Transaction &transaction) {
                // Both file names are read before the row is deleted, so that the files can be
                // named after the commit.
                Statement row = connection.prepare("SELECT location, thumb_location FROM IssueImageDataModel WHERE image_id = ?1");
                row.bindAll(id);
                if (!row.step())
                    return Result::failure(failure);
                const std::optional<QString> location = row.text(0);
                const std::optional<QString> thumbLocation = row.text(1);
                // From here on, a store error tells "Unable to delete image" rather than "Image
                // not found".
                failure = QStringLiteral("Unable to delete image");
                connection.prepare("DELETE FROM IssueImageDataModel WHERE image_id = ?1").bindAll(id).run();
                // The row goes first; files follow only once that is durable.
                transaction.afterCommit([location, thumbLocation, &files] {
                    removeDocument(files, FileUtility::imagesFolder, location);
                    removeDocument(files, FileUtility::thumbFolder, thumbLocation);
                    // The annotation is named by the photograph's base name plus
                    // FileUtility::annotationExtension, and only for a plain file name.
                    if (location && FileUtility::isPlainFileName(*location))
                        removeDocument(files, FileUtility::annotationsFolder,
                                       FileUtility::baseName(*location) + QLatin1String(FileUtility::annotationExtension));
                });
                return Result::success();
            },
            [&failure](const StoreError &) { return Result::failure(failure); });
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::updateIssueOrders(const QHash<QString, int> &orders)
{
    return m_context->perform([orders](StoreConnection &connection) {
        return inTransaction<void>(
            connection,
            [&](Transaction &) {
                // An identifier that matches no issue updates nothing and is not reported. Each
                // int value is widened to qint64 for binding.
                for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
                    connection.prepare("UPDATE IssueListItemDataModel SET \"order\" = ?2 WHERE issue_id = ?1")
                        .bindAll(it.key(), qint64(it.value()))
                        .run();
                }
                return TaskResult<void>::success();
            },
            [](const StoreError &error) {
                qCWarning(lcDataSource).noquote() << QStringLiteral("Failed to update issue orders: ") + error.message();
                // Logs, then fails without a message; inTransaction() still replaces this with
                // busy or full where that applies.
                return TaskResult<void>::failure();
            });
    });
}

QFuture<TaskResult<void>> ProjectListDataSourceImpl::updateThumbLocation(const QString &imageId,
                                                                         const std::optional<QString> &thumbLocation)
{
    return m_context->perform([imageId, thumbLocation](StoreConnection &connection) {
        using Result = TaskResult<void>;
        QString failure = QStringLiteral("Image not found");
        return inTransaction<void>(
            connection,
            [&](Transaction &) {
                // The existence check tells "Image not found" apart from a failure of the update
                // itself.
                Statement row = connection.prepare("SELECT 1 FROM IssueImageDataModel WHERE image_id = ?1");
                row.bindAll(imageId);
                if (!row.step())
                    return Result::failure(failure);
                failure = QStringLiteral("Failed to update thumb location");
                // The revision stops at 2147483647, so it always fits the qint32 that readImage()
                // narrows it to. An absent thumbLocation stores NULL.
                connection
                    .prepare("UPDATE IssueImageDataModel SET thumb_location = ?2, "
                             "thumb_revision = MIN(thumb_revision + 1, 2147483647) WHERE image_id = ?1")
                    .bindAll(imageId, thumbLocation)
                    .run();
                return Result::success();
            },
            [&failure](const StoreError &) { return Result::failure(failure); });
    });
}

TaskResult<void> saveAnnotationFile(const FileUtility &files, const QString &name, const std::optional<QByteArray> &data)
{
    // Every failure path returns this same message, whatever the cause, after logging the cause.
    const auto failed = [] { return TaskResult<void>::failure(QStringLiteral("Unable to save annotation")); };
    // Only a plain file name is accepted, so the path stays inside the annotations folder.
    if (!FileUtility::isPlainFileName(name)) {
        qCWarning(lcFiles).noquote() << "Failed to save or delete annotation: not a plain file name:" << name;
        return failed();
    }
    const QString path = files.annotationPath(name);
    // Present data is written even when it is empty, giving an empty file; only absent data
    // removes the file.
    if (data) {
        FileUtility::createParentDirectoryIfNeeded(path);
        QString error;
        if (!writeWholeFile(path, *data, &error)) {
            qCWarning(lcFiles).noquote() << QStringLiteral("Failed to save or delete annotation: ") + error;
            return failed();
        }
        qCInfo(lcFiles) << "Annotation saved successfully.";
        return TaskResult<void>::success();
    }
    // A file that is already gone counts as removed.
    if (!QFile::exists(path))
        return TaskResult<void>::success();
    QFile file(path);
    // QFile::remove() reports failure through errorString(), which is logged before the fixed
    // failure message is returned.
    if (!file.remove()) {
        qCWarning(lcFiles).noquote() << QStringLiteral("Failed to save or delete annotation: ") + file.errorString();
        return failed();
    }
    qCInfo(lcFiles) << "Annotation file deleted successfully.";
    return TaskResult<void>::success();
}

} // namespace plumbrook
