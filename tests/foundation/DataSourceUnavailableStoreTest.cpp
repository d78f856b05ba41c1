// A store that cannot take a write now, because another program holds its write lock or the disk
// is full, is told as such by every write, never as a row that is not there, and changes nothing.
#include "StoreConditions.h"
#include "StoreFixture.h"

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using test::await;

enum class Condition { Busy, Full };

class UnavailableStore : public test::StoreFixture
{
protected:
    // Set in the constructor so it is already in place when StoreFixture::SetUp runs; the Busy
    // case locks the file at storeFilePath, so the store has to live on a file.
    UnavailableStore() { storeOnFile = true; }

    void SetUp() override
    {
        StoreFixture::SetUp();
        // A write that meets the outside lock gives up after 50 ms and reports busy, so each Busy
        // case below returns quickly.
        test::setBusyTimeout(*store, 50ms);

        projectId = createProject();
        // One issue with a 40x30 photograph supplies the project, issue and image rows that every
        // write below targets.
        image = await(dataSource->addIssueWithImage(projectId, photo(40, 30))).value();
        issueId = image.issue->issueId;
    }

    // The lock lasts until lock is reset and the full flag until setStoreFull(false); the test
    // loop undoes both after each case.
    void makeUnavailable(Condition condition)
    {
        if (condition == Condition::Busy)
            lock = std::make_unique<test::StoreWriteLock>(storeFilePath);
        else
            test::setStoreFull(*store, true);
    }

    QString projectId;
    QString issueId;
    IssueImageDataModel image;
    std::unique_ptr<test::StoreWriteLock> lock;
};

TEST_F(UnavailableStore, WritesSayTheStoreIsBusyOrFullAndChangeNothing)
{
    // Long enough to need new pages, which a full store cannot give.
    const QString longText(8000, QLatin1Char('x'));
    struct Case
    {
        const char *name;
        std::function<TaskResult<void>()> write;
        bool growsTheStore;
    };
    const QList<Case> cases = {
        {"update an issue",
         [&] {
             // The created or updated row is mapped away so that every case yields the same
             // TaskResult<void>.
             return await(dataSource->updateIssue(issueId, longText, QString(), QString())).map([](const auto &) {});
         },
         true},
        {"record a thumbnail",
         [&] { return await(dataSource->updateThumbLocation(image.imageId, longText)); }, true},
        {"create an issue",
         [&] {
             return await(dataSource->createIssue(projectId, longText, std::nullopt, std::nullopt)).map([](const auto &) {});
         },
         true},
        {"delete a photograph", [&] { return await(dataSource->deleteImage(image.imageId)); }, false},
        {"delete an issue", [&] { return await(dataSource->deleteIssue(issueId)); }, false},
    };
    for (const Condition condition : {Condition::Busy, Condition::Full}) {
        for (const Case &c : cases) {
            // Deletes need no new pages, so a full store could still take them; they are run only
            // against the Busy condition.
            if (condition == Condition::Full && !c.growsTheStore)
                continue;
            SCOPED_TRACE(std::string(c.name) + (condition == Condition::Busy ? ", busy" : ", full"));
            // Taken while the store is free, so the comparison at the end of the case shows that
            // the failed write left the project as it was.
            const ProjectListItemDataModel before = await(dataSource->getProjectDetails(projectId)).value();
            makeUnavailable(condition);
            const TaskResult<void> result = c.write();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), condition == Condition::Busy ? GeneralError::storeBusy() : GeneralError::storeFull());
            EXPECT_TRUE(result.error().isTransient());
            // Both conditions are lifted before the read-back and before the next case, so every
            // case starts from a store that can write.
            lock.reset();
            test::setStoreFull(*store, false);
            EXPECT_EQ(await(dataSource->getProjectDetails(projectId)).value(), before);
        }
    }
    // Once the store is free, the same write goes through.
    EXPECT_TRUE(await(dataSource->updateIssue(issueId, QStringLiteral("Stored at last"), QString(), QString())));
}

TEST_F(UnavailableStore, ReadsGoOnWhileAnotherProgramWrites)
{
    makeUnavailable(Condition::Busy);
    // The outside program holds only the write lock, so reading the issue still succeeds.
    const TaskResult<IssueListItemDataModel> issue = await(dataSource->getIssueDetails(issueId));
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue.value().title, QStringLiteral("Issue 1"));
}

} // namespace
} // namespace plumbrook
