/*
 * Tests the photograph and annotation handling of the project list data source, through
 * StoreFixture and its helpers. The fixture supplies the data source, the store, a document
 * folder, photo, createProject, filesIn and execute. Each test drives the asynchronous calls
 * through await, then checks both the rows read back and the files left in the images, thumbnail
 * and annotation folders, so that disk and database agree after success and after failure.
 * Failures are forced with SQLite triggers that raise on insert or delete, a plain file standing
 * where a folder or annotation should be, and a temporary file size limit.
 */
#include "FileCallLog.h"
#include "StoreFixture.h"

#include "foundation/files/FileUtility.h"
#include "foundation/records/ImageListItemModel.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace plumbrook {
namespace {

using test::await;

class DataSourcePhotos : public test::StoreFixture
{
protected:
    QList<IssueListItemDataModel> issuesOf(const QString &projectId)
    {
        // Reads the project back through getProjectDetails, so tests see the issues, orders and
        // images the data source reports rather than the raw rows.
        return await(dataSource->getProjectDetails(projectId)).value().issues;
    }

    QSize storedSize(const IssueImageDataModel &image)
    {
        // Reads only the header of the stored file in the images folder to get its pixel size. The
        // image must have a location, since it is dereferenced here.
        return QImageReader(documentPath(FileUtility::imagesFolder, *image.location)).size();
    }

    /** A photograph with its thumbnail and annotation document on disk. */
    IssueImageDataModel photographWithExtras(const QString &projectId)
    {
        // Gives a photograph the three files that deleteImage is expected to handle. The stored
        // image comes from addIssueWithImage. The thumbnail file is written by hand under the same
        // name and recorded through updateThumbLocation. The annotation file is written at the
        // path built from the base name of the location.
        IssueImageDataModel image = await(dataSource->addIssueWithImage(projectId, photo(40, 30))).value();
        const QString name = *image.location;
        writeFile(documentPath(FileUtility::thumbFolder, name));
        EXPECT_TRUE(await(dataSource->updateThumbLocation(image.imageId, name)));
        writeFile(FileUtility::shared().annotationPath(FileUtility::baseName(name)), "{}");
        return image;
    }
};

TEST_F(DataSourcePhotos, APhotographBecomesANewIssueScaledTo1440)
{
    const QString projectId = createProject();
    // A 4000 by 3000 photograph is stored 1440 wide with its proportions kept: 3000 × 1440 / 4000
    // = 1080, which the size check below expects.
    const TaskResult<IssueImageDataModel> large = await(dataSource->addIssueWithImage(projectId, photo(4000, 3000)));
    // When the add fails, the streamed text shows the error, with messageOr giving an empty string
    // when the error has no message.
    ASSERT_TRUE(large) << large.error().messageOr(QString()).toStdString();
    const IssueImageDataModel image = large.value();
    EXPECT_TRUE(isUuid(image.imageId));
    ASSERT_TRUE(image.location);
    EXPECT_TRUE(image.location->endsWith(QStringLiteral(".jpeg")));
    // chopped(5) drops the five characters of ".jpeg", so the file name must be a UUID of its own,
    // distinct from both the image id and the issue id.
    EXPECT_TRUE(isUuid(image.location->chopped(5)));
    EXPECT_NE(image.location->chopped(5), image.imageId);
    EXPECT_NE(image.issue->issueId, image.imageId);
    EXPECT_EQ(image.issue->title, QStringLiteral("Issue 1"));
    EXPECT_EQ(storedSize(image), QSize(1440, 1080));
    // The format read from the file header shows the photograph is stored as JPEG data, not just
    // under a .jpeg name.
    EXPECT_EQ(QImageReader(documentPath(FileUtility::imagesFolder, *image.location)).format(), QByteArray("jpeg"));

    const IssueImageDataModel small = await(dataSource->addIssueWithImage(projectId, photo(1000, 800))).value();
    // A 1000 by 800 photograph is already within 1440 wide and keeps its size; each add leaves
    // exactly one file, two in all.
    EXPECT_EQ(storedSize(small), QSize(1000, 800));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 2);
}

TEST_F(DataSourcePhotos, APhotographAndTheFolderMadeForItAreOnTheDiskWhenItIsStored)
{
    const QString projectId = createProject();
    const QString documents = FileUtility::shared().userDocumentDirectory();
    // Removing the images folder first makes the store create it, so the expected calls begin with
    // mkdir.
    ASSERT_TRUE(QDir(documents + QStringLiteral("/images")).removeRecursively());
    // The log records file-system calls under the documents folder. The expected order is: create
    // the folder, sync its parent, sync a hidden temporary file named after the target, rename it
    // onto the target, then sync the folder that now holds it.
    test::FileCallLog log(documents);
    const IssueImageDataModel image = await(dataSource->addIssueWithImage(projectId, photo(40, 30))).value();
    const QString file = QStringLiteral("images/") + *image.location;
    const QString temporary = QStringLiteral("images/.plumbrook-write.%1.XXXXXX").arg(*image.location);
    EXPECT_EQ(test::asLines(log.calls()),
              test::asLines({QStringLiteral("mkdir images"), QStringLiteral("fsync ."), QStringLiteral("fsync ") + temporary,
                             QStringLiteral("rename %1 %2").arg(temporary, file), QStringLiteral("fsync images")}));
}

TEST_F(DataSourcePhotos, EachPhotographOfABatchIsTheNextIssueInTurn)
{
    const QString projectId = createProject();
    // Two blank issues come first, so the batch's numbering must continue from Issue 3.
    createIssue(projectId);
    createIssue(projectId);
    // One result per photograph, in input order. Titles 3, 4 and 5 with orders 2 and 4 show each
    // photograph takes the next number and order after the one before it.
    const QList<TaskResult<IssueImageDataModel>> results =
        await(dataSource->addIssuesWithImages(projectId, {photo(30, 20), photo(20, 30), photo(10, 10)}));
    ASSERT_EQ(results.size(), 3);
    QStringList titles;
    for (const auto &result : results)
        titles.append(*result.value().issue->title);
    EXPECT_EQ(titles, QStringList({QStringLiteral("Issue 3"), QStringLiteral("Issue 4"), QStringLiteral("Issue 5")}));

    QMap<QString, qint32> orders;
    for (const auto &issue : issuesOf(projectId))
        orders.insert(*issue.title, issue.order);
    EXPECT_EQ(orders.value(QStringLiteral("Issue 3")), 2);
    EXPECT_EQ(orders.value(QStringLiteral("Issue 5")), 4);
    // An empty batch yields an empty list rather than a failure.
    EXPECT_TRUE(await(dataSource->addIssuesWithImages(projectId, {})).isEmpty());
}

TEST_F(DataSourcePhotos, AFailedPhotographLeavesNoIssueAndSkipsNoNumber)
{
    const QString projectId = createProject();
    const QList<TaskResult<IssueImageDataModel>> results =
        await(dataSource->addIssuesWithImages(projectId, {photo(30, 20), QImage(), photo(30, 20)}));
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0]);
    EXPECT_EQ(results[1].error().message, QStringLiteral("Failed to save image"));
    ASSERT_TRUE(results[2]);
    EXPECT_EQ(results[2].value().issue->title, QStringLiteral("Issue 2"));

    const auto issues = issuesOf(projectId);
    ASSERT_EQ(issues.size(), 2);
    for (const auto &issue : issues)
        EXPECT_EQ(issue.images.size(), 1) << "no issue without its photograph";
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 2);
}

TEST_F(DataSourcePhotos, ARolledBackInsertRemovesThePhotographItWrote)
{
    const QString projectId = createProject();
    // The trigger aborts any image insert with "disk full", and that text comes back as the error.
    // The rolled-back insert must leave no issue and no file in the images folder, even though the
    // photograph was written.
    execute("CREATE TRIGGER full_disk BEFORE INSERT ON IssueImageDataModel BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const TaskResult<IssueImageDataModel> failed = await(dataSource->addIssueWithImage(projectId, photo(30, 20)));
    EXPECT_EQ(failed.error().message, QStringLiteral("disk full"));
    EXPECT_TRUE(issuesOf(projectId).isEmpty());
    EXPECT_TRUE(filesIn(FileUtility::imagesFolder).isEmpty());

    // An unknown project fails with "Project not found" and leaves no file behind either.
    EXPECT_EQ(await(dataSource->addIssueWithImage(QStringLiteral("NOPE"), photo(30, 20))).error().message,
              QStringLiteral("Project not found"));
    EXPECT_TRUE(filesIn(FileUtility::imagesFolder).isEmpty());
}

TEST_F(DataSourcePhotos, AFileThatCannotBeWrittenFailsWithItsError)
{
    const QString projectId = createProject();
    // A plain file at the images folder path stops the folder from being created. Only a non-empty
    // error text and the absence of any issue are required, not a particular message.
    writeFile(FileUtility::shared().userDocumentDirectory() + QStringLiteral("/images"));
    const TaskResult<IssueImageDataModel> failed = await(dataSource->addIssueWithImage(projectId, photo(30, 20)));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().messageOr(QString()).isEmpty());
    EXPECT_TRUE(issuesOf(projectId).isEmpty());
}

TEST_F(DataSourcePhotos, FurtherPhotographsKeepTheirOwnSize)
{
    const QString projectId = createProject();
    const QString issueId = createIssue(projectId);
    // Unlike addIssueWithImage, adding to an existing issue stores 2000 by 1500 unchanged, and the
    // image points back at its issue.
    ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo(2000, 1500))));
    const IssueListItemDataModel issue = await(dataSource->getIssueDetails(issueId)).value();
    ASSERT_EQ(issue.images.size(), 1);
    EXPECT_EQ(storedSize(issue.images[0]), QSize(2000, 1500));
    EXPECT_EQ(issue.images[0].issue->issueId, issueId);

    // An unknown issue fails with "Issue not found" and a null image with "Failed to save image";
    // neither leaves a file, so one remains.
    EXPECT_EQ(await(dataSource->addImageToIssue(QStringLiteral("NOPE"), photo(10, 10))).error().message,
              QStringLiteral("Issue not found"));
    EXPECT_EQ(await(dataSource->addImageToIssue(issueId, QImage())).error().message, QStringLiteral("Failed to save image"));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 1);
}

TEST_F(DataSourcePhotos, DeletingAPhotographRemovesItsRowThenItsFiles)
{
    const QString projectId = createProject();
    const IssueImageDataModel image = photographWithExtras(projectId);
    // A second photograph shows that the delete removes only the target's image, thumbnail and
    // annotation files, while the other's stay.
    const IssueImageDataModel other = photographWithExtras(projectId);

    ASSERT_TRUE(await(dataSource->deleteImage(image.imageId)));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder), QStringList({*other.location}));
    EXPECT_EQ(filesIn(FileUtility::thumbFolder), QStringList({*other.location}));
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder), QStringList({FileUtility::baseName(*other.location) + QStringLiteral(".annot")}));
    // Deleting the same id again reports "Image not found".
    EXPECT_EQ(await(dataSource->deleteImage(image.imageId)).error().message, QStringLiteral("Image not found"));

    // Files already gone: the row still goes.
    QFile::remove(documentPath(FileUtility::imagesFolder, *other.location));
    // Even with its image file already gone, the delete succeeds and the second issue no longer
    // lists the photograph.
    ASSERT_TRUE(await(dataSource->deleteImage(other.imageId)));
    EXPECT_TRUE(await(dataSource->getProjectDetails(projectId)).value().issues[1].images.isEmpty());
}

TEST_F(DataSourcePhotos, AFailedDeleteKeepsTheRowAndTheFiles)
{
    const QString projectId = createProject();
    const IssueImageDataModel image = photographWithExtras(projectId);
    // The trigger aborts every image delete. The error is the generic "Unable to delete image"
    // rather than the trigger's text, and all three files are still there, so the files go only
    // after the row is gone.
    execute("CREATE TRIGGER locked BEFORE DELETE ON IssueImageDataModel BEGIN SELECT RAISE(ABORT, 'locked'); END");
    EXPECT_EQ(await(dataSource->deleteImage(image.imageId)).error().message, QStringLiteral("Unable to delete image"));
    EXPECT_EQ(filesIn(FileUtility::imagesFolder).size(), 1);
    EXPECT_EQ(filesIn(FileUtility::thumbFolder).size(), 1);
    EXPECT_EQ(filesIn(FileUtility::annotationsFolder).size(), 1);
}

TEST_F(DataSourcePhotos, NamesThatAreNotPlainFileNamesAreNeverJoinedIntoPaths)
{
    const QString projectId = createProject();
    const QString issueId = createIssue(projectId);
    const QString outside = test::home() + QStringLiteral("/outside.jpeg");
    writeFile(outside);
    // Writes a row straight into the table, bypassing the data source, with an image name and a
    // thumbnail name that climb out of the images folder.
    await(store->perform([issueId](StoreConnection &connection) {
        connection
            .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, created_at) "
                     "VALUES ('ROGUE', ?1, '../../outside.jpeg', '../../outside.jpeg', 0)")
            .bindAll(issueId)
            .run();
    }));
    const IssueListItemDataModel issue = await(dataSource->getIssueDetails(issueId)).value();
    ASSERT_EQ(issue.images.size(), 1);
    // ImageListItemModel gives no location for a name that is not a plain file name.
    EXPECT_EQ(ImageListItemModel(issue.images[0], FileUtility::shared()).location, std::nullopt);
    // Deleting the row succeeds while the file outside the documents folder stays in place.
    ASSERT_TRUE(await(dataSource->deleteImage(QStringLiteral("ROGUE"))));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(DataSourcePhotos, EachThumbnailRecordRaisesTheRevision)
{
    const QString projectId = createProject();
    const IssueImageDataModel image = await(dataSource->addIssueWithImage(projectId, photo(40, 30))).value();
    // Each updateThumbLocation call raises thumbRevision by one, so two calls leave it at 2. The
    // thumbnail URL built by ImageListItemModel carries that number as its v query item, so the
    // URL changes with each new thumbnail.
    ASSERT_TRUE(await(dataSource->updateThumbLocation(image.imageId, *image.location)));
    ASSERT_TRUE(await(dataSource->updateThumbLocation(image.imageId, *image.location)));
    IssueImageDataModel row = await(dataSource->getIssueDetails(image.issue->issueId)).value().images[0];
    EXPECT_EQ(row.thumbRevision, 2);
    EXPECT_EQ(QUrlQuery(*ImageListItemModel(row, FileUtility::shared()).thumbLocation).queryItemValue(QStringLiteral("v")), QStringLiteral("2"));

    // Clearing the thumbnail with nullopt still counts as a change and raises the revision to 3.
    ASSERT_TRUE(await(dataSource->updateThumbLocation(image.imageId, std::nullopt)));
    row = await(dataSource->getIssueDetails(image.issue->issueId)).value().images[0];
    EXPECT_EQ(row.thumbLocation, std::nullopt);
    EXPECT_EQ(row.thumbRevision, 3);
    EXPECT_EQ(await(dataSource->updateThumbLocation(QStringLiteral("NOPE"), std::nullopt)).error().message,
              QStringLiteral("Image not found"));
}

TEST_F(DataSourcePhotos, AnnotationFilesAreWrittenAndDeleted)
{
    test::LogCapture log;
    const QString path = FileUtility::shared().annotationPath(QStringLiteral("ABC"));
    // Saving nullopt asks for deletion. When there is no file it succeeds and logs nothing that
    // mentions "Annotation".
    EXPECT_TRUE(saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), std::nullopt));
    EXPECT_FALSE(log.contains(QStringLiteral("Annotation"))) << "nothing to delete, nothing said";

    // The bytes are written exactly as given, and the success message is logged once.
    EXPECT_TRUE(saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), QByteArray(R"({"shapes":[]})")));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(R"({"shapes":[]})"));
    EXPECT_EQ(log.count(QStringLiteral("Annotation saved successfully.")), 1);
    written.close();

    // A full disk: the new drawing does not fit, and the one on disk stays whole.
    {
        // FileSizeLimit caps file size for this scope only. The new drawing is longer than 8
        // bytes, so the save fails with "Unable to save annotation", and the earlier content is
        // read back whole once the scope ends.
        test::FileSizeLimit fullDisk(8);
        const TaskResult<void> full =
            saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), QByteArray(R"({"shapes":[{"kind":"pen"}]})"));
        ASSERT_FALSE(full);
        EXPECT_EQ(full.error().message, QStringLiteral("Unable to save annotation"));
    }
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(R"({"shapes":[]})"));
    written.close();

    // Deleting an existing file removes it and logs its own success message once.
    EXPECT_TRUE(saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), std::nullopt));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(log.count(QStringLiteral("Annotation file deleted successfully.")), 1);

    // A base name with "../" is refused with the same generic error, and no file appears in the
    // documents folder above the annotations.
    const TaskResult<void> escaped = saveAnnotationFile(FileUtility::shared(), QStringLiteral("../escape"), QByteArray("{}"));
    EXPECT_EQ(escaped.error().message, QStringLiteral("Unable to save annotation"));
    EXPECT_FALSE(QFile::exists(FileUtility::shared().userDocumentDirectory() + QStringLiteral("/escape.annot")));

    // Something that is not a file stands where the drawing goes: reported, not claimed as saved.
    ASSERT_TRUE(QDir().mkpath(path));
    // A directory at the annotation path makes the save fail with the generic error, and the
    // logged failure line carries the prefix shown.
    EXPECT_EQ(saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), QByteArray("{}")).error().message,
              QStringLiteral("Unable to save annotation"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to save or delete annotation: ")));
}

TEST_F(DataSourcePhotos, ADrawingSavedWhereALinkStandsReplacesTheLinkAndLeavesWhatItPointsAt)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("notes.txt"));
    writeFile(outside, "the user's notes");
    const QString path = FileUtility::shared().annotationPath(QStringLiteral("ABC"));
    FileUtility::createParentDirectoryIfNeeded(path);
    // The annotation path is made a symbolic link to a file in a separate temporary folder.
    ASSERT_TRUE(QFile::link(outside, path));

    // The save replaces the link with a regular file holding the drawing. The linked-to file keeps
    // its text, and its folder gains no other entries, hidden ones included.
    EXPECT_TRUE(saveAnnotationFile(FileUtility::shared(), QStringLiteral("ABC"), QByteArray(R"({"shapes":[]})")));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(R"({"shapes":[]})"));
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("the user's notes"));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.txt")});
}

} // namespace
} // namespace plumbrook
