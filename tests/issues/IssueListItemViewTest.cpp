/*
 * Shows IssueListItemView rows in an offscreen QML scene and checks what each row displays. The
 * fixture turns a list of IssueListItemModel records into a QVariantList and hands it to rowsQml
 * as the initial `issues` property. It then finds the rows among the Column's children by the
 * `issue` property they carry. Parts of a row are looked up by objectName, so the tests depend on
 * the names issue_row_title, issue_row_comment, issue_row_assignee, image_not_available,
 * image_picture and issue_row_picture as the view sets them.
 */
#include "QmlScene.h"

#include "foundation/records/IssueListItemModel.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

// The rows stack in a Column as wide as the screen, so each row's height comes from the view
// itself; screen.issues feeds the Repeater and each delegate receives its record through
// modelData.
constexpr const char *rowsQml = R"(
import QtQuick
import Plumbrook.Issues

Rectangle {
    id: screen
    property var issues: []
    color: "#F2F2F7"
    Column {
        width: screen.width
        Repeater {
            model: screen.issues
            IssueListItemView {
                required property var modelData
                width: screen.width
                issue: modelData
            }
        }
    }
}
)";

// A text left as nullopt is absent from the record, while an empty QString is present but empty,
// and the view treats the two differently.
struct Texts
{
    std::optional<QString> title;
    std::optional<QString> comment;
    std::optional<QString> assignee;
};

// Every record gets the same fixed id. The thumbnail stays absent unless given, which makes the
// row show its placeholder.
IssueListItemModel issue(const Texts &texts, const std::optional<QUrl> &thumb = std::nullopt)
{
    IssueListItemModel record;
    record.id = QStringLiteral("issue");
    record.title = texts.title;
    record.comment = texts.comment;
    record.assignee = texts.assignee;
    record.thumbImage = thumb;
    return record;
}

class IssueRows : public ::testing::Test
{
protected:
    // Returns null when the scene fails to load, after load has already recorded the failure.
    // processEvents gives queued work a turn before rows() looks for the delegates.
    QQuickItem *show(const QList<IssueListItemModel> &issues)
    {
        QVariantList list;
        for (const IssueListItemModel &record : issues)
            list << QVariant::fromValue(record);
        if (!scene.load(rowsQml, {{QStringLiteral("issues"), list}}))
            return nullptr;
        QCoreApplication::processEvents();
        return scene.root.get();
    }

    // Looks one level down only, in the Column that is the root's first child; items without a
    // valid `issue` property, such as the Repeater, are skipped, so the count matches the records
    // shown.
    QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> found;
        for (QQuickItem *item : scene.root->childItems().constFirst()->childItems()) {
            if (item->property("issue").isValid())
                found << item;
        }
        return found;
    }

    // Searches the row's whole object subtree by objectName and returns null when no child has
    // that name.
    static QQuickItem *part(QQuickItem *row, const char *name)
    {
        return row->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    test::QmlScene scene;
};

TEST_F(IssueRows, ShowTheTextsThatAreThereAndSayWhoItIsAssignedTo)
{
    // Case one has no texts at all: empty title, hidden comment and "Not Assigned". Case three has
    // empty strings that are present, so the comment still shows and the assignee reads "Assigned
    // to: " with nothing after it; presence, not emptiness, decides.
    const struct {
        Texts texts;
        const char *title;
        bool commentShown;
        const char *assignment;
    } cases[] = {
        {{}, "", false, "Not Assigned"},
        {{QStringLiteral("Crack"), QStringLiteral("North wall"), QStringLiteral("Pat")}, "Crack", true, "Assigned to: Pat"},
        {{QStringLiteral("Crack"), QString(), QString()}, "Crack", true, "Assigned to: "}, // empty, yet present
    };
    QList<IssueListItemModel> issues;
    for (const auto &c : cases)
        issues << issue(c.texts);
    ASSERT_NE(show(issues), nullptr);
    const QList<QQuickItem *> shown = rows();
    // Rows come back in model order, so shown[i] is the row for cases[i].
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        QQuickItem *row = shown[static_cast<qsizetype>(i)];
        EXPECT_EQ(part(row, "issue_row_title")->property("text").toString(), QString::fromUtf8(cases[i].title)) << i;
        EXPECT_EQ(part(row, "issue_row_comment")->isVisible(), cases[i].commentShown) << i;
        EXPECT_EQ(part(row, "issue_row_assignee")->property("text").toString(), QString::fromUtf8(cases[i].assignment))
            << i;
        EXPECT_EQ(part(row, "image_not_available")->isVisible(), true) << "no photograph: the placeholder";
        EXPECT_EQ(row->height(), 82) << "70 high picture and 6 above and below";
    }
}

TEST_F(IssueRows, LongTextsTakeOneLineAndThePictureFillsItsFrame)
{
    // Writes a real 400 by 100 JPEG to a temporary folder, so the view loads a file through a
    // local URL.
    QTemporaryDir dir;
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const QString file = dir.filePath(QStringLiteral("wide.jpeg"));
    ASSERT_TRUE(wide.save(file));

    // Four copies of a 50-character sentence make 200 characters, far wider than the default
    // 390-wide window, so every text must elide to one line.
    const QString longText = QStringLiteral("Water damage on the north wall of the east stair, ").repeated(4);
    ASSERT_NE(show({issue({longText, longText, longText}, QUrl::fromLocalFile(file))}), nullptr);
    QQuickItem *row = rows().constFirst();
    for (const char *name : {"issue_row_title", "issue_row_comment", "issue_row_assignee"}) {
        EXPECT_TRUE(part(row, name)->property("truncated").toBool()) << name;
        EXPECT_EQ(part(row, name)->property("lineCount").toInt(), 1) << name;
    }
    QQuickItem *picture = part(row, "image_picture");
    // The picture appears only once its file has loaded, so the test waits for it before reading
    // its painted size.
    ASSERT_TRUE(waitUntil([&] { return picture->isVisible(); }));
    // A wide photograph covers the 60 by 70 frame and is cut at its sides.
    EXPECT_GE(picture->property("paintedHeight").toReal(), 70);
    EXPECT_GT(picture->property("paintedWidth").toReal(), 60);
    // Clipping on the frame is what hides the parts of the covering image that spill past the
    // 60-wide frame.
    EXPECT_TRUE(part(row, "issue_row_picture")->clip());
    test::saveScreenshot(&scene.window, QStringLiteral("issue-rows"));
}

} // namespace
} // namespace plumbrook
