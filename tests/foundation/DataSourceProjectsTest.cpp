/*
 * Tests the project and issue handling of ProjectListDataSourceImpl against the fixture's store.
 * It covers create, read, update and delete of projects and issues, issue numbering and order, the
 * error texts for unknown ids and forced failures, and a store file that is reopened. It also
 * covers the two list reads, fetchProjectRecords and fetchProjectSummaries. fillTrickyProjects
 * writes raw rows, with foreign keys off, that meet every rule of building records. The record and
 * summary tests then compare the one-pass reads against models built from fetchProjects, and the
 * summaries against the records.
 */
#include "foundation/files/FileUtility.h"
#include "StoreFixture.h"

#include <algorithm>

namespace plumbrook {
namespace {

using test::await;

class DataSourceProjects : public test::StoreFixture
{
protected:
    // Maps each issue's title to its order. Untitled issues share the empty-string key, and when
    // two issues share a title only the one read last is kept.
    QMap<QString, qint32> ordersIn(const QString &projectId)
    {
        QMap<QString, qint32> orders;
        for (const auto &issue : await(dataSource->getProjectDetails(projectId)).value().issues)
            orders.insert(issue.title.value_or(QString()), issue.order);
        return orders;
    }

    /**
     * Rows that try every rule of building the list's records: empty texts, issues out of turn with
     * ties, photographs out of turn, one without a time, names that are no plain file names, a first
     * issue without photographs, and rows whose owner is gone.
     */
    void fillTrickyProjects()
    {
        // Foreign keys are off only while these rows go in, so issue I-X can name project GONE and
        // image M-0 can name issue NONE. They are switched back on at the end.
        execute("PRAGMA foreign_keys = OFF"); // for rows whose owner is gone
        // P1 has an empty title and description and a single space as location. P2 has no issues
        // and no creation time. P3's first pictured issue has an image without a file name. P4's
        // first issue has no photographs.
        execute("INSERT INTO ProjectListItemDataModel (project_id, title, short_description, project_date, reference, location, client, created_at) VALUES "
                "('P1', '', '', 1714550400000, 'R-7', ' ', NULL, 1714550000000), "
                "('P2', 'Empty', 'Flats', NULL, '', NULL, 'Ada', NULL), "
                "('P3', 'Thumbless', NULL, NULL, NULL, NULL, NULL, 5), "
                "('P4', 'Second issue', NULL, NULL, NULL, NULL, NULL, 6)");
        // Orders out of turn, a tie broken by creation time and one by identifier, empty texts.
        execute("INSERT INTO IssueListItemDataModel (issue_id, project_id, title, comment, assigned_to, \"order\", created_at) VALUES "
                "('I-B', 'P1', 'Leak', '', 'Kim', 2, 100), "
                "('I-A', 'P1', '', 'Crack', '', -1, 100), "
                "('I-D', 'P1', NULL, NULL, NULL, 0, 300), "
                "('I-C', 'P1', 'Tie', NULL, NULL, 0, 300), "
                "('I-E', 'P1', 'Early', NULL, NULL, 0, 200), "
                "('I-F', 'P3', 'No file', NULL, NULL, 0, 1), "
                "('I-G', 'P3', 'Later', NULL, NULL, 1, 1), "
                "('I-X', 'GONE', 'Orphan', NULL, NULL, 0, 1), "
                "('I-H', 'P4', 'Bare', NULL, NULL, 0, 1), "
                "('I-J', 'P4', 'Pictured', NULL, NULL, 1, 1), "
                "('I-K', 'P4', 'Pictured later', NULL, NULL, 2, 1)");
        // In I-B, M-1 and M-2 tie on time 900 and M-3 is later. M-4 has a name that climbs out of
        // its folder and a negative revision. M-5 has an empty thumbnail name.
        execute("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, thumb_revision, created_at) VALUES "
                "('M-3', 'I-B', 'c.jpeg', 'c.jpeg', 3, 1100), "
                "('M-1', 'I-B', 'a.jpeg', NULL, 0, 900), "
                "('M-2', 'I-B', 'b.jpeg', 'b.jpeg', 0, 900), "
                "('M-4', 'I-A', '../escape.jpeg', 'x.jpeg', -2, 50), "
                "('M-5', 'I-A', 'e.jpeg', '', 7, 60), "
                "('M-6', 'I-D', 'f.jpeg', 'f.jpeg', 12, 70), "
                "('M-7', 'I-F', NULL, 'g.jpeg', 1, 10), "
                "('M-8', 'I-G', 'h.jpeg', NULL, 0, 20), "
                "('M-9', 'I-X', 'orphan.jpeg', NULL, 0, 1), "
                "('M-0', 'NONE', 'lost.jpeg', NULL, 0, 1), "
                "('M-K', 'I-K', 'k.jpeg', NULL, 0, 1), "
                "('M-J2', 'I-J', 'j2.jpeg', NULL, 0, 80), "
                "('M-J1', 'I-J', 'j1.jpeg', NULL, 0, 40)");
        execute("PRAGMA foreign_keys = ON");
    }

    int issueRows()
    {
        // Counts issue rows straight from the table, so a test sees rows whether or not the data
        // source would return them.
        return await(store->perform([](StoreConnection &connection) {
            Statement count = connection.prepare("SELECT COUNT(*) FROM IssueListItemDataModel");
            count.step();
            return int(count.integer(0));
        }));
    }
};

TEST_F(DataSourceProjects, ProjectsAreCreatedFetchedUpdatedAndDeleted)
{
    EXPECT_TRUE(await(dataSource->fetchProjects()).value().isEmpty());

    CreateProjectInfo info;
    info.title = QStringLiteral("Harbour Hotel");
    // An empty description is passed in and comes back as an empty string rather than as absent.
    info.description = QString();
    info.projectDate = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    info.client = QStringLiteral("Acme");
    const QDateTime before = QDateTime::currentDateTime();
    const TaskResult<QString> created = await(dataSource->createProject(info));
    ASSERT_TRUE(created);
    EXPECT_TRUE(isUuid(created.value()));

    ProjectListItemDataModel project = await(dataSource->getProjectDetails(created.value())).value();
    EXPECT_EQ(project.title, QStringLiteral("Harbour Hotel"));
    EXPECT_EQ(project.shortDescription, QString()) << "texts are stored as they arrive";
    EXPECT_EQ(project.projectDate, info.projectDate);
    EXPECT_EQ(project.client, QStringLiteral("Acme"));
    EXPECT_EQ(project.location, std::nullopt);
    ASSERT_TRUE(project.createdAt);
    // createdAt is set when the row is inserted and must not fall before the moment the call
    // began, less one millisecond.
    EXPECT_GE(*project.createdAt, before.addMSecs(-1));

    UpdateProjectInfo update;
    update.title = QStringLiteral("Harbour Hotel, wing B");
    update.location = QStringLiteral("Quay 3");
    // The update replaces every field: client and projectDate were not given, so they come back
    // absent, while createdAt keeps its first value.
    ASSERT_TRUE(await(dataSource->updateProject(created.value(), update)));
    const ProjectListItemDataModel updated = await(dataSource->getProjectDetails(created.value())).value();
    EXPECT_EQ(updated.title, update.title);
    EXPECT_EQ(updated.location, QStringLiteral("Quay 3"));
    EXPECT_EQ(updated.client, std::nullopt) << "an absent value clears its field";
    EXPECT_EQ(updated.projectDate, std::nullopt);
    EXPECT_EQ(updated.createdAt, project.createdAt);

    const TaskResult<void> missing = await(dataSource->updateProject(QStringLiteral("NOPE"), update));
    EXPECT_EQ(missing.error().message, QStringLiteral("Project not found"));

    // An empty id list deletes nothing and still succeeds; the one project remains.
    ASSERT_TRUE(await(dataSource->deleteProjects({})));
    EXPECT_EQ(await(dataSource->fetchProjects()).value().size(), 1);
    ASSERT_TRUE(await(dataSource->deleteProjects({created.value()})));
    EXPECT_TRUE(await(dataSource->fetchProjects()).value().isEmpty());
    // Reading a deleted project fails with an error that carries no message.
    EXPECT_FALSE(await(dataSource->getProjectDetails(created.value())));
    EXPECT_EQ(await(dataSource->getProjectDetails(created.value())).error().message, std::nullopt);
}

TEST_F(DataSourceProjects, TheStoreFileKeepsEverythingAcrossReopening)
{
    const QString path = test::home() + QStringLiteral("/reopened.sqlite");
    QString issueId;
    {
        // A store of its own at a separate file is written through a separate data source and shut
        // down when the scope ends. The store is then opened again from the same path, and the
        // project and its issue with comment "Note" must be read back.
        auto onDisk = PersistenceController::openStore(path);
        ASSERT_NE(onDisk, nullptr);
        ProjectListDataSourceImpl writer(onDisk, FileUtility::shared());
        CreateProjectInfo info;
        info.title = QStringLiteral("Kept");
        const QString projectId = await(writer.createProject(info)).value();
        // The arguments are project, title, comment and assigned person, so this issue has no
        // title and the comment "Note".
        issueId = await(writer.createIssue(projectId, std::nullopt, QStringLiteral("Note"), std::nullopt)).value();
        onDisk->shutdown();
    }
    auto reopened = PersistenceController::openStore(path);
    ASSERT_NE(reopened, nullptr);
    ProjectListDataSourceImpl reader(reopened, FileUtility::shared());
    const QList<ProjectListItemDataModel> projects = await(reader.fetchProjects()).value();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].title, QStringLiteral("Kept"));
    ASSERT_EQ(projects[0].issues.size(), 1);
    EXPECT_EQ(projects[0].issues[0].issueId, issueId);
    EXPECT_EQ(projects[0].issues[0].comment, QStringLiteral("Note"));
}

TEST_F(DataSourceProjects, DeletingAProjectLeavesItsIssuesForTheLaunchCleanup)
{
    const QString projectId = createProject();
    const QString issueId = createIssue(projectId);
    // Deleting the project leaves its issue readable, with no project id.
    ASSERT_TRUE(await(dataSource->deleteProjects({projectId})));
    const IssueListItemDataModel orphan = await(dataSource->getIssueDetails(issueId)).value();
    EXPECT_EQ(orphan.projectId, std::nullopt);
}

TEST_F(DataSourceProjects, InsertsGetUppercaseUuidsAndTheirInsertionTime)
{
    const QString projectId = createProject();
    const QDateTime before = QDateTime::currentDateTime();
    // Each insert gets a new id that isUuid accepts, and a creation time that falls between the
    // moments before and after the calls.
    const QString first = createIssue(projectId);
    const QString second = createIssue(projectId);
    EXPECT_TRUE(isUuid(first));
    EXPECT_NE(first, second);
    const IssueListItemDataModel issue = await(dataSource->getIssueDetails(first)).value();
    ASSERT_TRUE(issue.createdAt);
    EXPECT_GE(*issue.createdAt, before.addMSecs(-1));
    EXPECT_LE(*issue.createdAt, QDateTime::currentDateTime());
}

TEST_F(DataSourceProjects, BlankIssuesAreNumberedByCountAndGoToTheEnd)
{
    const QString projectId = createProject();
    // Three blank issues are titled "Issue 1" to "Issue 3" with orders 0 to 2.
    createIssue(projectId);
    createIssue(projectId);
    createIssue(projectId);
    EXPECT_EQ(ordersIn(projectId), (QMap<QString, qint32>{{QStringLiteral("Issue 1"), 0},
                                                          {QStringLiteral("Issue 2"), 1},
                                                          {QStringLiteral("Issue 3"), 2}}));

    // After a reorder the count no longer marks the end; the highest order does.
    const auto issues = await(dataSource->getProjectDetails(projectId)).value().issues;
    // Moves the orders to 10, 11 and 12. The next blank issue takes 13, one past the highest
    // order, while its title still follows the count: "Issue 4".
    QHash<QString, int> moved;
    for (int i = 0; i < issues.size(); ++i)
        moved.insert(issues[i].issueId, 10 + i);
    ASSERT_TRUE(await(dataSource->updateIssueOrders(moved)));
    createIssue(projectId);
    EXPECT_EQ(ordersIn(projectId).value(QStringLiteral("Issue 4")), 13);
}

TEST_F(DataSourceProjects, CreatingAnIssueKeepsGivenTextsAndRejectsUnknownProjects)
{
    const QString projectId = createProject();
    // The arguments are title, comment and assigned person; all three are stored as given, and the
    // issue belongs to the project.
    const QString issueId = await(dataSource->createIssue(projectId, QStringLiteral("Cracked tile"), QStringLiteral("Bathroom"),
                                                          QStringLiteral("Sam")))
                                .value();
    const IssueListItemDataModel issue = await(dataSource->getIssueDetails(issueId)).value();
    EXPECT_EQ(issue.title, QStringLiteral("Cracked tile"));
    EXPECT_EQ(issue.comment, QStringLiteral("Bathroom"));
    EXPECT_EQ(issue.assignedTo, QStringLiteral("Sam"));
    EXPECT_EQ(issue.projectId, projectId);

    // An unknown project fails with "Invalid project Id" and adds no row, so the table still holds
    // one issue.
    const TaskResult<QString> unknown = await(dataSource->createIssue(QStringLiteral("NOPE"), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(unknown.error().message, QStringLiteral("Invalid project Id"));
    EXPECT_EQ(issueRows(), 1);
    EXPECT_EQ(await(dataSource->getIssueDetails(QStringLiteral("NOPE"))).error().message, QStringLiteral("Issue not found"));
}

TEST_F(DataSourceProjects, UpdatingAnIssueStoresEmptyTextsAsAbsentAndReportsAFailedSave)
{
    const QString projectId = createProject();
    const QString issueId = createIssue(projectId);
    const TaskResult<IssueListItemDataModel> updated =
        await(dataSource->updateIssue(issueId, QString(), QStringLiteral("Damp patch"), QString()));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated.value().title, std::nullopt);
    EXPECT_EQ(updated.value().comment, QStringLiteral("Damp patch"));
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).value(), updated.value());

    EXPECT_EQ(await(dataSource->updateIssue(QStringLiteral("NOPE"), QString(), QString(), QString())).error().message,
              QStringLiteral("Issue not found"));

    // The trigger aborts every issue update. The error is the generic "Error saving issue", and
    // the earlier comment survives.
    execute("CREATE TRIGGER full_disk BEFORE UPDATE ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const TaskResult<IssueListItemDataModel> failed =
        await(dataSource->updateIssue(issueId, QStringLiteral("Lost"), QString(), QString()));
    EXPECT_EQ(failed.error().message, QStringLiteral("Error saving issue"));
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).value().comment, QStringLiteral("Damp patch"));
}

TEST_F(DataSourceProjects, AFailedIssueInsertLeavesNothingBehind)
{
    const QString projectId = createProject();
    // The trigger aborts every issue insert, so the call fails and no row remains.
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON IssueListItemDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const TaskResult<QString> failed = await(dataSource->createIssue(projectId, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(failed.error().message, QStringLiteral("Error saving issue"));
    EXPECT_EQ(issueRows(), 0);
    // Once the trigger is dropped, the next blank issue is still "Issue 1", so the failed insert
    // used no number.
    execute("DROP TRIGGER full_disk");
    createIssue(projectId);
    EXPECT_TRUE(ordersIn(projectId).contains(QStringLiteral("Issue 1"))) << "no number is skipped";
}

TEST_F(DataSourceProjects, DeletingIssuesLeavesGapsAndReorderingTouchesOnlyGivenIssues)
{
    const QString projectId = createProject();
    const QString first = createIssue(projectId);
    const QString second = createIssue(projectId);
    const QString third = createIssue(projectId);

    // Deleting an unknown issue fails. Deleting the second issue leaves the others at 0 and 2,
    // with no renumbering.
    EXPECT_EQ(await(dataSource->deleteIssue(QStringLiteral("NOPE"))).error().message, QStringLiteral("Issue not found"));
    ASSERT_TRUE(await(dataSource->deleteIssue(second)));
    EXPECT_EQ(ordersIn(projectId), (QMap<QString, qint32>{{QStringLiteral("Issue 1"), 0}, {QStringLiteral("Issue 3"), 2}}));

    // An empty map succeeds. A map with an unknown id also succeeds: only the third issue moves to
    // 0, the unknown id is passed over, and the first issue keeps 0.
    ASSERT_TRUE(await(dataSource->updateIssueOrders({})));
    ASSERT_TRUE(await(dataSource->updateIssueOrders({{third, 0}, {QStringLiteral("NOPE"), 5}})));
    EXPECT_EQ(ordersIn(projectId), (QMap<QString, qint32>{{QStringLiteral("Issue 1"), 0}, {QStringLiteral("Issue 3"), 0}}));
    Q_UNUSED(first);
}

} // namespace
} // namespace plumbrook

namespace plumbrook {
namespace {

/** The records the list reads in one pass must be the records built from the rows, field for field. */
TEST_F(DataSourceProjects, ProjectRecordsReadInOnePassMatchRecordsBuiltFromTheRows)
{
    fillTrickyProjects();

    QList<ProjectListItemModel> expected;
    // Builds the expected models one by one from fetchProjects. The one-pass read must equal them
    // in full and give the same hash for the first project.
    for (const ProjectListItemDataModel &project : await(dataSource->fetchProjects()).value())
        expected.append(ProjectListItemModel(project, FileUtility::shared()));
    const QList<ProjectListItemModel> records = await(dataSource->fetchProjectRecords()).value();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records, expected);
    EXPECT_EQ(qHash(records[0]), qHash(expected[0]));

    // Spot checks of what the comparison stands on.
    const ProjectListItemModel &site = records[0];
    // An empty title stays an empty string, an empty description becomes absent, and a location of
    // a single space is kept as it is.
    EXPECT_EQ(site.title, QString());
    EXPECT_EQ(site.description, std::nullopt);
    EXPECT_EQ(site.location, QStringLiteral(" "));
    QStringList order;
    for (const IssueListItemModel &issue : site.issues)
        order.append(*issue.id);
    // Issues sort by order first, so I-A at -1 leads. The three at order 0 follow by creation
    // time, I-E at 200 before 300. The tie at 300 goes to the lower id, I-C before I-D. I-B at
    // order 2 comes last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("I-A"), QStringLiteral("I-E"), QStringLiteral("I-C"), QStringLiteral("I-D"),
                                  QStringLiteral("I-B")}));
    // I-A's empty title is absent on the issue, yet its images carry an empty string as issue
    // title.
    EXPECT_EQ(site.issues[0].title, std::nullopt);
    ASSERT_EQ(site.issues[0].images.size(), 2);
    EXPECT_EQ(site.issues[0].images[0].issueTitle, QString(QLatin1String("")));
    // M-4, the older of I-A's images at 50, gets no location from its climbing name. Its thumbnail
    // URL still carries the revision -2 as v.
    EXPECT_EQ(site.issues[0].images[0].location, std::nullopt); // not a plain file name
    EXPECT_EQ(site.issues[0].images[0].thumbLocation->query(), QStringLiteral("v=-2"));
    // The project picture comes from the oldest image of the first issue that has images. I-A's
    // oldest has no usable location, and no later image or issue is used in its place.
    EXPECT_EQ(site.thumbImage, std::nullopt); // the first issue with photographs has no file for its oldest
    const IssueListItemModel &leak = site.issues[4];
    ASSERT_EQ(leak.images.size(), 3);
    // I-B's images run M-1, M-2 and then M-3: the tie at 900 goes to the lower id, and M-3 is
    // later. M-3's thumbnail URL is built with its revision 3 as text.
    EXPECT_EQ(leak.images[0].id, QStringLiteral("M-1"));
    EXPECT_EQ(leak.images[2].thumbLocation,
              ImageListItemModel::thumbnailUrl(FileUtility::shared(), QStringLiteral("c.jpeg"), QStringLiteral("3")));
    // An issue's picture is the location of its oldest image.
    EXPECT_EQ(leak.thumbImage, leak.images[0].location);
    // P2 has no issues and no creation time. P3's first pictured issue has no file, so it has no
    // picture. P4 passes over its bare first issue and takes I-J's oldest image.
    EXPECT_TRUE(records[1].issues.isEmpty());
    EXPECT_EQ(records[1].createdAt, std::nullopt);
    EXPECT_EQ(records[2].thumbImage, std::nullopt);
    EXPECT_EQ(records[3].thumbImage, records[3].issues[1].images[0].location);
}

/** What the list shows of a summary (fields, issue count, picture) is what the records show. */
TEST_F(DataSourceProjects, SummariesAreTheRecordsWithTheirIssuesCountedNotRead)
{
    fillTrickyProjects();
    // Issues with photographs tied on order: the one without a time first, then the lower identifier.
    execute("INSERT INTO ProjectListItemDataModel (project_id, title, created_at) VALUES ('P5', 'Ties', 7)");
    // The ties at order 3 cover a row with a time and two without. P5's expected picture, p.jpeg,
    // shows the timeless I-P comes before I-Q and I-R.
    execute("INSERT INTO IssueListItemDataModel (issue_id, project_id, \"order\", created_at) VALUES "
            "('I-R', 'P5', 3, 5), ('I-Q', 'P5', 3, NULL), ('I-P', 'P5', 3, NULL), ('I-S', 'P5', 4, NULL)");
    execute("INSERT INTO IssueImageDataModel (image_id, issue_id, location, created_at) VALUES "
            "('M-R', 'I-R', 'r.jpeg', 1), ('M-Q', 'I-Q', 'q.jpeg', 1), ('M-P', 'I-P', 'p.jpeg', 1), ('M-S', 'I-S', 's.jpeg', 1)");
    const QList<ProjectListItemModel> records = await(dataSource->fetchProjectRecords()).value();
    const QList<ProjectListItemModel> summaries = await(dataSource->fetchProjectSummaries()).value();
    ASSERT_EQ(summaries.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].idText().toStdString());
        // A summary must equal its record with the issues list emptied and unreadIssueCount set to
        // how many issues the record had. issueCount must agree either way.
        ProjectListItemModel expected = records[i];
        expected.unreadIssueCount = expected.issues.size();
        expected.issues.clear();
        EXPECT_EQ(summaries[i], expected);
        EXPECT_EQ(summaries[i].issueCount(), records[i].issueCount());
    }
    // P1's five issues are counted though none is read, and P4's picture is j1.jpeg, the oldest
    // image of its first pictured issue.
    EXPECT_EQ(summaries[0].issueCount(), 5);
    EXPECT_EQ(summaries[3].thumbImage->fileName(), QStringLiteral("j1.jpeg")) << "the oldest of the second issue";
    EXPECT_EQ(summaries[4].thumbImage->fileName(), QStringLiteral("p.jpeg"));

    // A store that cannot be read fails both reads alike.
    execute("ALTER TABLE IssueListItemDataModel RENAME TO Elsewhere");
    EXPECT_FALSE(await(dataSource->fetchProjectSummaries()));
    EXPECT_FALSE(await(dataSource->fetchProjectRecords()));
}

TEST_F(DataSourceProjects, APhotographWithoutATimeTakesTheTimeOfReading)
{
    const QString projectId = createProject();
    const QString issueId = createIssue(projectId);
    ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo(8, 8))));
    // Clears every image time, so the record read must fill it with the time of reading, which
    // lies between the moments taken before and after the call.
    execute("UPDATE IssueImageDataModel SET created_at = NULL");
    const QDateTime before = QDateTime::currentDateTime();
    const QList<ProjectListItemModel> records = await(dataSource->fetchProjectRecords()).value();
    ASSERT_EQ(records.size(), 1);
    ASSERT_EQ(records[0].issues.size(), 1);
    ASSERT_EQ(records[0].issues[0].images.size(), 1);
    const QDateTime read = records[0].issues[0].images[0].createdAt;
    EXPECT_GE(read, before);
    EXPECT_LE(read, QDateTime::currentDateTime());
}

} // namespace
} // namespace plumbrook
