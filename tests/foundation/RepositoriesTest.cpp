/*
 * Tests the repositories over the fixture's store: the project list, issue details, the project
 * details batch import and annotation saving, and the create/edit project form. Each test builds
 * its repository on the fixture's data source, seeds rows through the fixture's helpers, and reads
 * results through `await`. Failures are forced by changing the schema with `execute`, either by
 * dropping a table or by adding a trigger. The checks then read the error message, which some
 * repositories leave as `std::nullopt` and others fill with their own text.
 */
#include "StoreFixture.h"

#include "foundation/repositories/CreateEditProjectRepository.h"
#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/repositories/ProjectListRepository.h"

#include <QTemporaryDir>

namespace plumbrook {
namespace {

using test::await;

// Adds a settings repository and an issue details repository to the fixture. Both are rebuilt for
// each test.
class Repositories : public test::StoreFixture
{
protected:
    void SetUp() override
    {
        // The base `SetUp` must run first, because it creates the `dataSource` that the issue
        // repository is built on.
        StoreFixture::SetUp();
        settings = std::make_shared<SettingRepositoryImpl>(std::make_shared<LocalStorageImpl>(defaults));
        issues = std::make_shared<IssueDetailsRepositoryimpl>(dataSource);
    }

    QTemporaryDir folder;
    // Members initialise in declaration order, so `folder` must come before this line: `defaults`
    // takes its file path from the temporary folder.
    KeyValueStore defaults{folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<SettingRepositoryImpl> settings;
    std::shared_ptr<IssueDetailsRepositoryimpl> issues;
};

TEST_F(Repositories, TheProjectListReadsRecordsAndPassesFailuresOn)
{
    ProjectListRepositoryImpl repository(dataSource, settings, store);
    EXPECT_TRUE(await(repository.fetchProjects()).value().isEmpty());
    // With nothing stored yet in the fresh defaults file, the app settings read back as
    // `std::nullopt`.
    EXPECT_EQ(repository.getAppSettings(), std::nullopt);

    const QString projectId = createProject(QStringLiteral("Depot"));
    createIssue(projectId);
    const QList<ProjectListItemModel> projects = await(repository.fetchProjects()).value();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].title, QStringLiteral("Depot"));
    ASSERT_EQ(projects[0].issues.size(), 1);
    EXPECT_EQ(projects[0].issues[0].title, QStringLiteral("Issue 1"));

    // An empty list of ids counts as a successful delete.
    ASSERT_TRUE(await(repository.deleteProjects({})));
    // Dropping the image table makes the next fetch fail. The repository passes that failure on
    // with no message of its own.
    execute("DROP TABLE IssueImageDataModel");
    const TaskResult<QList<ProjectListItemModel>> failed = await(repository.fetchProjects());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, std::nullopt);
}

TEST_F(Repositories, TheIssueRepositoryBuildsRecordsAndReportsMissingIssues)
{
    const QString projectId = createProject();
    const QString issueId = await(issues->createIssue(projectId)).value();
    // `photo(20, 10)` is a 20×10 image filled with one colour.
    ASSERT_TRUE(await(issues->addImageToIssue(issueId, photo(20, 10))));

    const IssueListItemModel issue = await(issues->getIssueDetails(issueId)).value();
    EXPECT_EQ(issue.title, QStringLiteral("Issue 1"));
    ASSERT_EQ(issue.images.size(), 1);
    // The issue's thumbnail is the location of its first image.
    EXPECT_EQ(issue.thumbImage, issue.images[0].location);
    EXPECT_EQ(issue.images[0].issueTitle, QStringLiteral("Issue 1"));

    // The description is passed as a null `QString`. The update still returns the issue with its
    // one image.
    const IssueListItemModel renamed = await(issues->updateIssue(issueId, QStringLiteral("Loose rail"), QString(), QStringLiteral("Kim"))).value();
    EXPECT_EQ(renamed.title, QStringLiteral("Loose rail"));
    EXPECT_EQ(renamed.assignee, QStringLiteral("Kim"));
    EXPECT_EQ(renamed.images.size(), 1);

    ASSERT_TRUE(await(issues->deleteIssue(issueId)));
    // Once the issue is deleted, both the update and the read report the same "Issue not found"
    // message.
    EXPECT_EQ(await(issues->updateIssue(issueId, QString(), QString(), QString())).error().message, QStringLiteral("Issue not found"));
    EXPECT_EQ(await(issues->getIssueDetails(issueId)).error().message, QStringLiteral("Issue not found"));
}

TEST_F(Repositories, ABatchImportGivesOneResultPerPhotographInOrder)
{
    ProjectDetailsRepositoryImpl repository(dataSource, settings, issues);
    const QString projectId = createProject();
    // A null `QImage` cannot be saved. It fails on its own, gives the second result, and does not
    // stop the valid first photograph.
    const QList<TaskResult<ImageListItemModel>> results = await(repository.addIssuesWithImages(projectId, {photo(20, 10), QImage()}));
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0].value().issueTitle, QStringLiteral("Issue 1"));
    EXPECT_TRUE(results[0].value().location);
    EXPECT_EQ(results[1].error().message, QStringLiteral("Failed to save image"));

    const ProjectListItemModel project = await(repository.getProjectDetails(projectId)).value();
    // After the import, the project's thumbnail is the location of the photograph that was saved.
    EXPECT_EQ(project.thumbImage, results[0].value().location);
    // An unknown project id fails with no message.
    EXPECT_EQ(await(repository.getProjectDetails(QStringLiteral("NOPE"))).error().message, std::nullopt);
}

TEST_F(Repositories, AnnotationsAreSavedBesideThePhotographOrNotAtAll)
{
    ProjectDetailsRepositoryImpl repository(dataSource, settings, issues);
    // The capture records log lines from here on, so the counts below include only these saves.
    test::LogCapture log;
    // A record with no location saves successfully, but it logs no file name and writes no file.
    EXPECT_TRUE(await(repository.saveAnnotation(ImageListItemModel(), QByteArray("{}"))));
    EXPECT_FALSE(log.contains(QStringLiteral("File name")));
    EXPECT_TRUE(filesIn(FileUtility::annotationsFolder).isEmpty());

    const QString projectId = createProject();
    const ImageListItemModel record = await(repository.addIssuesWithImages(projectId, {photo(20, 10)}))[0].value();
    // The annotation file is named after the photograph's base name plus ".annot".
    const QString base = FileUtility::baseName(record.location->fileName());
    EXPECT_TRUE(await(repository.saveAnnotation(record, QByteArray("{}"))));
    EXPECT_EQ(log.count(QStringLiteral("File name ") + base), 1);
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder), QStringList({base + QStringLiteral(".annot")}));
    // Saving `std::nullopt` removes the annotation file that the save above wrote.
    EXPECT_TRUE(await(repository.saveAnnotation(record, std::nullopt)));
    EXPECT_TRUE(filesIn(FileUtility::annotationsFolder).isEmpty());
}

TEST_F(Repositories, TheProjectFormCreatesUpdatesAndReadsBack)
{
    CreateEditProjectRepositoryImpl repository(dataSource);
    CreateProjectInfo info;
    info.title = QStringLiteral("Mill");
    // A null reference reads back as `std::nullopt`.
    info.reference = QString();
    const QString projectId = await(repository.createProject(info)).value();
    const ProjectListItemModel created = await(repository.getProjectDetails(projectId)).value();
    EXPECT_EQ(created.title, QStringLiteral("Mill"));
    EXPECT_EQ(created.reference, std::nullopt);

    // Only the title is set, and it is the only field that is checked afterwards.
    UpdateProjectInfo update;
    update.title = QStringLiteral("Old Mill");
    ASSERT_TRUE(await(repository.updateProject(projectId, update)));
    EXPECT_EQ(await(repository.getProjectDetails(projectId)).value().title, QStringLiteral("Old Mill"));

    // The trigger aborts every insert into the project table, much as a full disk would. The
    // repository turns that abort into its own "Unable to save project" message.
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON ProjectListItemDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(await(repository.createProject(info)).error().message, QStringLiteral("Unable to save project"));
}

} // namespace
} // namespace plumbrook
