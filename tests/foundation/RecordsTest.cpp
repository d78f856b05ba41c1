/*
 * Tests the list-item records built from data rows. Image items turn stored file names into
 * document URLs, and thumbnail URLs carry a revision query. Empty or path-like names become
 * absent. Issues order their photographs oldest first, and projects sort their issues and choose a
 * picture from them. Other tests check that DocumentUrl compares and hashes like the QUrl it
 * stands for, and that Qt gadget properties expose absent values and nested lists. Helpers build
 * rows around one fixed time so that the expected orderings are exact.
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/records/ProjectListItemModel.h"

#include <QMetaProperty>
#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// This is the shared reference time. Other times are offsets from it made with addSecs, so each
// ordering is known in advance.
const QDateTime nine(QDate(2024, 5, 1), QTime(9, 0));

// The location defaults to the id plus ".jpeg", so "IMG" gives "IMG.jpeg". An explicit empty
// QString still has a value and is kept, and the "has no file" case relies on that.
IssueImageDataModel imageRow(const QString &id, const QDateTime &createdAt, std::optional<QString> location = std::nullopt)
{
    IssueImageDataModel row;
    row.imageId = id;
    row.location = location ? location : std::optional(id + QStringLiteral(".jpeg"));
    row.createdAt = createdAt;
    row.issue = IssueImageDataModel::IssueLink{QStringLiteral("ISSUE"), QStringLiteral("Leak")};
    return row;
}

IssueListItemDataModel issueRow(const QString &id, qint32 order, QList<IssueImageDataModel> images = {},
                                const QDateTime &createdAt = nine)
{
    IssueListItemDataModel row;
    row.issueId = id;
    row.order = order;
    row.createdAt = createdAt;
    row.images = std::move(images);
    return row;
}

// Each id is dereferenced, so every issue in the project must carry one.
QStringList issueIds(const ProjectListItemModel &project)
{
    QStringList ids;
    for (const auto &issue : project.issues)
        ids.append(*issue.id);
    return ids;
}

TEST(ImageListItemModel, BuildsFileUrlsUnderDocumentsWithTheThumbnailRevision)
{
    IssueImageDataModel row = imageRow(QStringLiteral("IMG"), nine, QStringLiteral("A.jpeg"));
    ImageListItemModel plain(row, FileUtility::shared());
    EXPECT_EQ(plain.location, FileUtility::shared().documentUrl(FileUtility::imagesFolder, QStringLiteral("A.jpeg")));
    // Image file names resolve under the images folder inside Documents.
    EXPECT_TRUE(plain.location->toLocalFile().endsWith(QStringLiteral("/Documents/images/A.jpeg")));
    EXPECT_EQ(plain.thumbLocation, std::nullopt);
    EXPECT_EQ(plain.issueId, QStringLiteral("ISSUE"));
    EXPECT_EQ(plain.issueTitle, QStringLiteral("Leak"));
    EXPECT_EQ(plain.createdAt, nine);

    // Setting a thumbnail name and revision 2 yields a URL under the thumb folder with the query
    // v=2.
    row.thumbLocation = QStringLiteral("A.jpeg");
    row.thumbRevision = 2;
    ImageListItemModel withThumbnail(row, FileUtility::shared());
    ASSERT_TRUE(withThumbnail.thumbLocation);
    EXPECT_TRUE(withThumbnail.thumbLocation->toLocalFile().endsWith(QStringLiteral("/Documents/thumb/A.jpeg")));
    EXPECT_EQ(QUrlQuery(*withThumbnail.thumbLocation).queryItemValue(QStringLiteral("v")), QStringLiteral("2"));

    // Same photograph, new thumbnail: the same item to a list, but a different record.
    EXPECT_EQ(withThumbnail.id, plain.id);
    // The ids match while the records and their hashes differ, so equality and hashing both take
    // the thumbnail URL into account.
    EXPECT_NE(withThumbnail, plain);
    EXPECT_NE(qHash(withThumbnail), qHash(plain));
}

TEST(DocumentUrl, AUrlKeptAsANameIsTheUrlMadeAtOnce)
{
    // A thumbnail worker posts URLs made at once; the list holds names. Both must meet as equals.
    const FileUtility &files = FileUtility::shared();
    QUrl thumbnail = files.documentUrl(FileUtility::thumbFolder, QStringLiteral("A.jpeg"));
    // The query is added by hand to match what a DocumentUrl built with revision 2 should produce.
    thumbnail.setQuery(QStringLiteral("v=2"));
    // Each case pairs a DocumentUrl kept as a folder and name with the QUrl that documentUrl makes
    // at once. The third name has a space and a literal %20, which checks that both encode it the
    // same way.
    const struct
    {
        DocumentUrl kept;
        QUrl made;
    } cases[] = {
        {DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::imagesFolder, QStringLiteral("A.jpeg")),
         files.documentUrl(FileUtility::imagesFolder, QStringLiteral("A.jpeg"))},
        {DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::thumbFolder, QStringLiteral("A.jpeg"), 2), thumbnail},
        {DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::imagesFolder, QStringLiteral("a b%20.jpeg")),
         files.documentUrl(FileUtility::imagesFolder, QStringLiteral("a b%20.jpeg"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.made.toString().toStdString());
        EXPECT_EQ(*c.kept, c.made);
        EXPECT_EQ(c.kept->toString(QUrl::FullyEncoded), c.made.toString(QUrl::FullyEncoded));
        // Equality is checked in both directions, because either operand may be the DocumentUrl
        // and the other the converted QUrl.
        EXPECT_TRUE(c.kept == DocumentUrl(c.made) && DocumentUrl(c.made) == c.kept);
        EXPECT_EQ(qHash(c.kept), qHash(DocumentUrl(c.made)));
        EXPECT_EQ(std::optional<QUrl>(c.kept), std::optional(c.made));
    }
    const DocumentUrl kept = cases[1].kept;
    // A different revision, a missing revision or a different folder each make the value unequal,
    // and so does an empty DocumentUrl.
    EXPECT_NE(kept, DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::thumbFolder, QStringLiteral("A.jpeg"), 3));
    EXPECT_NE(kept, DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::thumbFolder, QStringLiteral("A.jpeg")));
    EXPECT_NE(kept, DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::imagesFolder, QStringLiteral("A.jpeg"), 2));
    EXPECT_NE(kept, DocumentUrl());
    // A default DocumentUrl acts as an empty optional: it equals nullopt, and value_or returns the
    // fallback.
    EXPECT_EQ(DocumentUrl(), std::nullopt);
    EXPECT_EQ(DocumentUrl().value_or(QUrl(QStringLiteral("file:///x"))), QUrl(QStringLiteral("file:///x")));
}

TEST(ImageListItemModel, MissingOrUnsafeValuesBecomeAbsent)
{
    // The row has only an image id, with no issue link, no location and no creation time.
    IssueImageDataModel row;
    row.imageId = QStringLiteral("IMG");
    const ImageListItemModel orphan(row, FileUtility::shared());
    EXPECT_EQ(orphan.issueId, std::nullopt);
    EXPECT_EQ(orphan.issueTitle, std::nullopt);
    EXPECT_EQ(orphan.location, std::nullopt);
    // Without a creation time the record takes the time it was built.
    QThread::msleep(2);
    EXPECT_NE(ImageListItemModel(row, FileUtility::shared()), orphan);

    // An empty name, a parent traversal, a slash, a bare ".." or a backslash each leave both
    // location and thumbnail absent.
    for (const QString &name : {QString(), QStringLiteral("../../etc/passwd"), QStringLiteral("a/b.jpeg"),
                                QStringLiteral(".."), QStringLiteral("a\\b.jpeg")}) {
        row.location = name;
        row.thumbLocation = name;
        const ImageListItemModel unsafe(row, FileUtility::shared());
        EXPECT_EQ(unsafe.location, std::nullopt) << name.toStdString();
        EXPECT_EQ(unsafe.thumbLocation, std::nullopt) << name.toStdString();
    }
}

TEST(ImageListItemModel, AnUpdatedThumbnailReplacesOnlyTheRecordWithItsIdentifier)
{
    ImageListItemModel first(imageRow(QStringLiteral("A"), nine), FileUtility::shared());
    ImageListItemModel second(imageRow(QStringLiteral("B"), nine), FileUtility::shared());
    ImageListItemModel withoutId;
    withoutId.location = first.location;
    const QList<ImageListItemModel> list{first, withoutId, second, withoutId};

    ImageListItemModel updated = second;
    // This rebuilds only B's thumbnail URL, with revision "7", while keeping B's id.
    updated.thumbLocation = ImageListItemModel::thumbnailUrl(FileUtility::shared(), QStringLiteral("B.jpeg"), QStringLiteral("7"));
    // Only the entry whose id equals the updated record's id is replaced, and its position stays
    // the same.
    EXPECT_EQ(replaceUpdatedImage(list, updated), (QList<ImageListItemModel>{first, withoutId, updated, withoutId}));

    ImageListItemModel elsewhere(imageRow(QStringLiteral("OTHER"), nine), FileUtility::shared());
    EXPECT_EQ(replaceUpdatedImage(list, elsewhere), list) << "another issue's photograph changes nothing";

    // Two absent identifiers count as equal; an absent and a present one do not.
    ImageListItemModel anonymous;
    // The anonymous record has no id, so it replaces every withoutId entry, since two absent ids
    // count as equal.
    anonymous.issueTitle = QStringLiteral("new");
    EXPECT_EQ(replaceUpdatedImage(list, anonymous), (QList<ImageListItemModel>{first, anonymous, second, anonymous}));
}

TEST(IssueListItemModel, PhotographsAreOldestFirstAndTheOldestStandsForTheIssue)
{
    // The images are given as ten, nine, eleven o'clock so that sorting is visible in the result.
    IssueListItemDataModel row = issueRow(QStringLiteral("I"), 0,
                                          {imageRow(QStringLiteral("TEN"), nine.addSecs(3600)),
                                           imageRow(QStringLiteral("NINE"), nine),
                                           imageRow(QStringLiteral("ELEVEN"), nine.addSecs(7200))});
    // An empty title and an empty assignedTo become absent. A comment of one space is kept.
    row.title = QString();
    row.comment = QStringLiteral(" ");
    row.assignedTo = QString();
    const IssueListItemModel issue(row, FileUtility::shared());
    QStringList order;
    for (const auto &image : issue.images)
        order.append(*image.id);
    EXPECT_EQ(order, QStringList({QStringLiteral("NINE"), QStringLiteral("TEN"), QStringLiteral("ELEVEN")}));
    // The issue's thumbnail is the location of its oldest photograph.
    EXPECT_EQ(issue.thumbImage, issue.images.constFirst().location);
    EXPECT_EQ(issue.title, std::nullopt) << "an empty title reads as absent";
    EXPECT_EQ(issue.comment, QStringLiteral(" ")) << "spaces are present";
    EXPECT_EQ(issue.assignee, std::nullopt);
    EXPECT_EQ(IssueListItemModel(issueRow(QStringLiteral("J"), 0), FileUtility::shared()).thumbImage, std::nullopt);
}

TEST(ProjectListItemModel, IssuesSortByOrderThenCreationThenIdentifier)
{
    ProjectListItemDataModel row;
    row.projectId = QStringLiteral("P");
    // Issues sort by order, then creation time, then id. The expected result is MINUS (-1), then
    // ZERO-A and ZERO-B (both at nine, so by id), then ZERO-LATE (nine plus 60 s), then TWO.
    row.issues = {issueRow(QStringLiteral("TWO"), 2), issueRow(QStringLiteral("MINUS"), -1),
                  issueRow(QStringLiteral("ZERO-LATE"), 0, {}, nine.addSecs(60)), issueRow(QStringLiteral("ZERO-B"), 0),
                  issueRow(QStringLiteral("ZERO-A"), 0)};
    EXPECT_EQ(issueIds(ProjectListItemModel(row, FileUtility::shared())),
              QStringList({QStringLiteral("MINUS"), QStringLiteral("ZERO-A"), QStringLiteral("ZERO-B"),
                           QStringLiteral("ZERO-LATE"), QStringLiteral("TWO")}));
}

TEST(ProjectListItemModel, TheFirstIssueWithPhotographsGivesTheProjectPicture)
{
    struct Case
    {
        const char *name;
        QList<IssueListItemDataModel> issues;
        std::optional<QString> expectedFile;
    };
    // The picture comes from the oldest photograph of the first issue, in sorted order, that has
    // photographs. In the last case A's oldest has an empty name, so the picture is absent rather
    // than taken from B.
    const QList<Case> cases = {
        {"no issues", {}, std::nullopt},
        {"issues without photographs", {issueRow(QStringLiteral("A"), 0)}, std::nullopt},
        {"lowest issue empty, next has two",
         {issueRow(QStringLiteral("A"), 0),
          issueRow(QStringLiteral("B"), 1,
                   {imageRow(QStringLiteral("NEW"), nine.addSecs(60)), imageRow(QStringLiteral("OLD"), nine)})},
         QStringLiteral("OLD.jpeg")},
        {"first photographed issue's oldest has no file",
         {issueRow(QStringLiteral("A"), 0, {imageRow(QStringLiteral("X"), nine, QString())}),
          issueRow(QStringLiteral("B"), 1, {imageRow(QStringLiteral("Y"), nine)})},
         std::nullopt},
    };
    for (const Case &c : cases) {
        ProjectListItemDataModel row;
        row.projectId = QStringLiteral("P");
        row.issues = c.issues;
        const ProjectListItemModel project(row, FileUtility::shared());
        const std::optional<QUrl> expected = c.expectedFile ? std::optional(FileUtility::shared().documentUrl(
                                                                  FileUtility::imagesFolder, *c.expectedFile))
                                                            : std::nullopt;
        EXPECT_EQ(project.thumbImage, expected) << c.name;
    }
}

TEST(ProjectListItemModel, EmptyTextsBecomeAbsentButTheTitleStays)
{
    ProjectListItemDataModel row;
    row.projectId = QStringLiteral("P");
    row.title = QString();
    row.reference = QString();
    row.client = QString();
    row.location = QStringLiteral("Dock 4");
    const ProjectListItemModel project(row, FileUtility::shared());
    // The title stays an empty string, while the empty reference and client become absent.
    EXPECT_EQ(project.title, QString());
    EXPECT_EQ(project.reference, std::nullopt);
    EXPECT_EQ(project.client, std::nullopt);
    EXPECT_EQ(project.location, QStringLiteral("Dock 4"));
}

TEST(ProjectListItemModel, ARebuiltProjectWithANewThumbnailIsANewValue)
{
    ProjectListItemDataModel row;
    row.projectId = QStringLiteral("P");
    IssueImageDataModel image = imageRow(QStringLiteral("IMG"), nine);
    image.thumbLocation = QStringLiteral("IMG.jpeg");
    row.issues = {issueRow(QStringLiteral("A"), 0, {image})};
    const ProjectListItemModel before(row, FileUtility::shared());
    // A project rebuilt from an unchanged row is found in a set, so its hash agrees with its
    // equality.
    EXPECT_TRUE(QSet<ProjectListItemModel>({before}).contains(ProjectListItemModel(row, FileUtility::shared()))) << "built again, nothing changed";
    // Bumping the revision changes the thumbnail URL. The project id stays the same, but the value
    // and its set lookup change.
    row.issues[0].images[0].thumbRevision = 1;
    const ProjectListItemModel after(row, FileUtility::shared());
    EXPECT_EQ(before.id, after.id);
    EXPECT_NE(before, after);
    EXPECT_FALSE(QSet<ProjectListItemModel>({before}).contains(after));
}

TEST(Records, QmlSeesAbsentValuesAsEmptyAndListsAsRecords)
{
    ProjectListItemDataModel row;
    row.projectId = QStringLiteral("P");
    row.issues = {issueRow(QStringLiteral("A"), 0, {imageRow(QStringLiteral("IMG"), nine)})};
    const ProjectListItemModel project(row, FileUtility::shared());
    // Properties are read through the static meta-object the way QML reads them. An absent
    // description reads as an empty string, and the issues read as a QVariantList of
    // IssueListItemModel.
    const QMetaObject &meta = ProjectListItemModel::staticMetaObject;
    EXPECT_EQ(meta.property(meta.indexOfProperty("description")).readOnGadget(&project).toString(), QString());
    const QVariantList issues = meta.property(meta.indexOfProperty("issues")).readOnGadget(&project).toList();
    ASSERT_EQ(issues.size(), 1);
    const auto issue = issues.constFirst().value<IssueListItemModel>();
    EXPECT_EQ(issue.id, QStringLiteral("A"));
    ASSERT_EQ(issue.imageList().size(), 1);
    EXPECT_EQ(issue.imageList().constFirst().value<ImageListItemModel>().id, QStringLiteral("IMG"));
}

} // namespace
} // namespace plumbrook
