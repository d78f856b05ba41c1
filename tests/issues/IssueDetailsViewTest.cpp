/*
 * Drives the issue details screen through a small QML scene whose StackView starts on a project
 * page and pushes IssueDetailsView, either for an existing issue id or for a new issue. SetUp
 * gives each test a fresh project from the shared container's data source, and tests seed issues
 * with generated photographs. Tests find items by objectName in the visual tree, click them in the
 * window, and poll with waitUntil until the stack stops moving or the model changes. Results are
 * checked against both the view model and what the data source stores. TearDown fails any test
 * that left logged warnings, so tests that expect warnings inspect them and replace the capture
 * themselves.
 */
#include "QmlScene.h"
#include "RecognizerOnFakes.h"

#include "foundation/files/FileUtility.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/wiring/AppContainer.h"
#include "issues/IssueDetailsViewModel.h"
#include "photos/PickedImages.h"
#include "platform/notifications/NotificationCenter.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;
using testing::RecognizerOnFakes;

// A project page that pushes the issue screen the way the project screen does.
constexpr const char *sceneQml = R"(
import QtQuick
import QtQuick.Controls
import Plumbrook.Ui
import Plumbrook.Issues

Item {
    id: scene
    required property SpeechRecognizer recognizer
    property string projectId
    property int dismissals: 0
    readonly property int depth: stack.depth
    readonly property Item current: stack.currentItem
    readonly property bool busy: stack.busy
    SpeechToTextEnabledKey.value: true

    function openIssue(id) { issueLink.value = id }
    function openNewIssue() { newIssueLink.isActive = true }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            objectName: "projectPage"
            CustomNavigationLink {
                id: issueLink
                destination: Component {
                    IssueDetailsView {
                        property var value
                        projectId: scene.projectId
                        issueId: value
                        speechRecognizer: scene.recognizer
                    }
                }
                onDismiss: scene.dismissals += 1
            }
            ActiveNavigationLink {
                id: newIssueLink
                destination: Component {
                    IssueDetailsView {
                        projectId: scene.projectId
                        speechRecognizer: scene.recognizer
                    }
                }
                onDismiss: scene.dismissals += 1
            }
        }
    }
}
)";

/** Saves a red thumbnail where `redrawn` names its thumbnail, and posts it as redrawn. */
void postRedrawnThumbnail(const ImageListItemModel &redrawn)
{
    // The size and red fill only need to make a readable JPEG that differs from the seeded
    // photographs, so a changed cell is easy to tell apart.
    QImage thumbnail(72, 54, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    const QString thumbnailPath = redrawn.thumbLocation->toLocalFile();
    // The folder is created first because saving into a missing directory fails. The ASSERT only
    // returns from this void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test.
    QDir().mkpath(QFileInfo(thumbnailPath).path());
    ASSERT_TRUE(thumbnail.save(thumbnailPath, "JPEG"));
    // The notification is posted only after the file is on disk, so a reaction to it can load the
    // new thumbnail straight away.
    NotificationCenter::defaultCenter().post(Notifications::onThumbnailUpdated, redrawn);
}

// RecognizerOnFakes supplies the `recognizer` handed to the scene's required property. The
// fixture's helpers are the only way the tests reach into the scene.
class IssueDetailsScreen : public ::testing::Test, public RecognizerOnFakes
{
protected:
    void SetUp() override
    {
        // The capture is made before the project and the scene exist, so warnings from either of
        // them also reach the check in TearDown.
        log = std::make_unique<test::LogCapture>();
        dataSource = AppContainer::shared().projectListDataSource();
        CreateProjectInfo info;
        info.title = QStringLiteral("Harbour Street");
        // await blocks on the asynchronous call and value() takes its result. The id then becomes
        // the scene's projectId, so every pushed screen belongs to this project.
        projectId = await(dataSource->createProject(info)).value();
        // The recognizer must be passed at load because the root declares it as a required
        // property. A null root means the QML failed to load, and every later helper would
        // dereference it.
        ASSERT_NE(scene.load(sceneQml, {{QStringLiteral("recognizer"), QVariant::fromValue(recognizer.get())},
                                        {QStringLiteral("projectId"), projectId}}),
                  nullptr);
    }

    void TearDown() override
    {
        // This uses EXPECT rather than ASSERT so the failure message still lists every warning,
        // one per line.
        EXPECT_TRUE(log->warnings().isEmpty()) << log->warnings().join(QLatin1Char('\n')).toStdString();
    }

    // Every issue made here is titled "Crack", which open() waits for. With count 0 the issue has
    // no photographs.
    QString issueWithPhotographs(int count)
    {
        const QString id = await(dataSource->createIssue(projectId, QStringLiteral("Crack"), QStringLiteral("By the stair"),
                                                         QStringLiteral("Pat")))
                               .value();
        for (int i = 0; i < count; ++i) {
            // Photograph i is (120 + 10i) by 90 pixels in colour (40i, 120, 200). For example, i =
            // 2 gives 140 by 90 in (80, 120, 200), so no two seeded photographs are alike.
            QImage photo(120 + 10 * i, 90, QImage::Format_RGB32);
            photo.fill(QColor(40 * i, 120, 200));
            EXPECT_TRUE(await(dataSource->addImageToIssue(id, photo)));
        }
        return id;
    }

    // Pushes the screen of an issue and waits until it shows it.
    QQuickItem *open(const QString &issueId)
    {
        // openIssue sets the link's value. That activates its destination, whose issueId is bound
        // to that value.
        QMetaObject::invokeMethod(scene.root.get(), "openIssue", Q_ARG(QVariant, issueId));
        QQuickItem *page = screen();
        EXPECT_NE(page, nullptr);
        if (page) {
            // Seeing the stored title "Crack" shows the screen has loaded the issue, not just been
            // pushed. Without this wait, the field checks that follow could read an empty form.
            EXPECT_TRUE(waitUntil([&] { return field(page, "issue_title_field") == QStringLiteral("Crack"); }));
        }
        return page;
    }

    // Returns the issue screen once it is on top and still, or null if it never gets there.
    QQuickItem *screen() const { return pageNamed("issueDetailsView"); }
    // The page on top once the stack has stopped moving, when it has this name.
    QQuickItem *pageNamed(const char *name) const
    {
        // A page still animating in reports busy, so the name alone is not enough. A timeout
        // yields null instead of failing, which leaves the assertion to the caller.
        const bool shown = waitUntil([&] {
            return !scene.root->property("busy").toBool() && current()
                   && current()->objectName() == QString::fromLatin1(name);
        });
        return shown ? current() : nullptr;
    }
    // Reads the scene's readonly `current`, which is bound to stack.currentItem.
    QQuickItem *current() const { return scene.root->property("current").value<QQuickItem *>(); }
    static IssueDetailsViewModel *viewModelOf(QQuickItem *page)
    {
        // Reads the page's `viewModel` property. A page without one yields null here.
        return page->property("viewModel").value<IssueDetailsViewModel *>();
    }
    static QString field(QQuickItem *page, const char *name)
    {
        // findChild walks QObject children, which reaches items declared inline in the page. A
        // missing item gives an empty string, so comparisons fail instead of crashing.
        auto *item = page->findChild<QQuickItem *>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    // Items in the visual tree below `item` with this name (delegates are not QObject children).
    static QList<QQuickItem *> named(QQuickItem *item, const QString &name)
    {
        // This is a depth-first walk over childItems. A match is added before its own descendants,
        // so the result follows tree order.
        QList<QQuickItem *> found;
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == name)
                found << child;
            found << named(child, name);
        }
        return found;
    }
    static QList<QQuickItem *> cells(QQuickItem *page)
    {
        // Cells that are not visible are dropped, so the counts and indexes only cover photographs
        // actually on show.
        QList<QQuickItem *> found = named(page, QStringLiteral("issue_photo_cell"));
        found.removeIf([](QQuickItem *cell) { return !cell->isVisible(); });
        // Cells are sorted top to bottom, then left to right, so index 0 is the first in reading
        // order. Two cells at the same y are ordered by x, for example x 16 before x 300.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene({});
            const QPointF pb = b->mapToScene({});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return found;
    }
    static QQuickItem *part(QQuickItem *within, const char *name)
    {
        const QList<QQuickItem *> found = named(within, QString::fromLatin1(name));
        // The visual tree is searched first, then QObject children for items not reached through
        // childItems. The result is null when neither search finds the name.
        if (!found.isEmpty())
            return found.constFirst();
        return within->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // A popup is a QObject rather than a QQuickItem, so it is looked up among QObject children.
    QObject *popup(QQuickItem *page, const char *name) const { return page->findChild<QObject *>(QString::fromLatin1(name)); }
    void clickButtonIn(QObject *dialog, const char *name)
    {
        auto *button = dialog->findChild<QQuickItem *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // The click waits until the button is shown and the popup reports itself opened. A click
        // during the opening transition could miss the button.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible() && !dialog->property("opened").isNull() && dialog->property("opened").toBool(); }));
        scene.click(test::QmlScene::centreOf(button));
    }
    void resize(int width)
    {
        // The window and the root are both resized so the layout sees the new width. The height
        // stays at 844 for every width.
        scene.window.resize(width, 844);
        scene.root->setSize(QSizeF(width, 844));
    }

    std::unique_ptr<test::LogCapture> log;
    test::QmlScene scene;
    std::shared_ptr<ProjectListDataSource> dataSource;
    QString projectId;
};

TEST_F(IssueDetailsScreen, ANewIssueShowsItsFieldsAtOnceAndItsPhotographControlsOnceItExists)
{
    // openNewIssue activates the link with no issue id, so the screen starts with nothing to load.
    QMetaObject::invokeMethod(scene.root.get(), "openNewIssue");
    // The top item is read at once, without waiting, so the checks below see the screen before its
    // issue has been created.
    QQuickItem *pushed = current();
    ASSERT_EQ(pushed->objectName(), QStringLiteral("issueDetailsView"));
    EXPECT_FALSE(viewModelOf(pushed)->hasIssueId());
    EXPECT_FALSE(part(pushed, "issue_add_photo_row")->isVisible()) << "not before the issue exists";
    QQuickItem *page = screen();
    ASSERT_EQ(page, pushed);
    EXPECT_TRUE(part(page, "issue_autosave_caption")->isVisible());
    EXPECT_EQ(part(page, "issue_autosave_caption")->property("text"), QStringLiteral("Changes made are saved automatically"));

    // A new issue in a fresh project gets the default title "Issue 1". Its appearance is the sign
    // that the issue now exists.
    ASSERT_TRUE(waitUntil([&] { return field(page, "issue_title_field") == QStringLiteral("Issue 1"); }));
    EXPECT_TRUE(part(page, "issue_add_photo_row")->isVisible());
    EXPECT_TRUE(cells(page).isEmpty());
    const QString issueId = viewModelOf(page)->issueIdText();
    // Opening the new screen stored exactly one issue in the project.
    EXPECT_EQ(await(dataSource->getProjectDetails(projectId)).value().issues.size(), 1);

    // Typed, then left at once: the text is stored on the way out.
    auto *title = part(page, "issue_title_field")->findChild<QQuickItem *>(QStringLiteral("voice_input"));
    title->forceActiveFocus();
    // End moves the cursor past "Issue 1", so the typed " crack" is appended and gives "Issue 1
    // crack".
    QTest::keyClick(&scene.window, Qt::Key_End);
    for (const char key : std::string_view(" crack"))
        QTest::keyClick(&scene.window, key);
    // The view model must hold the text before leaving, so the later store check can only pass
    // through saving on the way out.
    ASSERT_EQ(viewModelOf(page)->title(), QStringLiteral("Issue 1 crack"));
    scene.click(test::QmlScene::centreOf(part(page, "navigation_back_button")));
    ASSERT_TRUE(waitUntil([&] { return scene.root->property("depth").toInt() == 1; }));
    EXPECT_EQ(scene.root->property("dismissals").toInt(), 1);
    // The store is polled because saving on leaving can finish after the page has already been
    // popped.
    ASSERT_TRUE(waitUntil([&] {
        return await(dataSource->getIssueDetails(issueId)).value().title == QStringLiteral("Issue 1 crack");
    }));
}

TEST_F(IssueDetailsScreen, PhotographsStandTwoToARowFromAWidthOf550)
{
    QQuickItem *page = open(issueWithPhotographs(2));
    ASSERT_NE(page, nullptr);
    // 550 and 549 test both sides of the two-column threshold, while 820 and 390 test widths well
    // past it.
    for (const auto &[width, columns] : {std::pair{550, 2}, std::pair{549, 1}, std::pair{820, 2}, std::pair{390, 1}}) {
        resize(width);
        ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 2; })) << width;
        // Events are processed once both cells exist so their positions have settled before they
        // are measured.
        QCoreApplication::processEvents();
        const QList<QQuickItem *> shown = cells(page);
        const QPointF first = shown[0]->mapToScene({});
        const QPointF second = shown[1]->mapToScene({});
        if (columns == 2) {
            EXPECT_EQ(first.y(), second.y()) << width;
            // In two columns the second cell starts to the right of the first cell's right edge,
            // so the two do not overlap.
            EXPECT_GT(second.x(), first.x() + shown[0]->width()) << width;
        }
        if (columns == 1) {
            EXPECT_EQ(first.x(), second.x()) << width;
            // In one column the second cell starts at least 250 + 16 below the first. If the first
            // is at y 300, the second must be at 566 or lower.
            EXPECT_GE(second.y(), first.y() + 250 + 16) << width;
        }
        // Cells keep a height of 250 at every width, whichever column count applies.
        EXPECT_EQ(shown[0]->height(), 250);
    }
}

TEST_F(IssueDetailsScreen, DrawOpensTheEditorAndATapElsewhereTheViewer)
{
    QQuickItem *page = open(issueWithPhotographs(1));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 1; }));
    // The draw button inside the first cell is clicked, and the image editor should be pushed on
    // top.
    scene.click(test::QmlScene::centreOf(part(cells(page).constFirst(), "issue_photo_draw")));
    ASSERT_NE(pageNamed("image_editor"), nullptr);
    EXPECT_TRUE(log->contains(QStringLiteral("CLICK_ISSUEDETAILS_DRAW")));
    // The back button's clicked signal is invoked directly instead of clicking, so the result does
    // not depend on where the editor places the button.
    QMetaObject::invokeMethod(part(current(), "navigation_back_button"), "clicked");
    ASSERT_NE(screen(), nullptr);

    // The bar between the two buttons, and the picture, open the viewer.
    QQuickItem *cell = cells(page).constFirst();
    QQuickItem *bar = part(cell, "issue_photo_actions");
    // The middle of the action bar lies between the draw and delete buttons. A tap there reaches
    // the cell itself and opens the viewer.
    scene.click(bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint());
    ASSERT_NE(pageNamed("full_screen_image_viewer"), nullptr);
    // The viewer's value must be the first image record from the view model.
    EXPECT_EQ(current()->property("value").value<ImageListItemModel>(), viewModelOf(page)->images().constFirst());
    QMetaObject::invokeMethod(part(current(), "navigation_back_button"), "clicked");
    ASSERT_NE(screen(), nullptr);
}

TEST_F(IssueDetailsScreen, APhotographIsDeletedOnlyWhenConfirmed)
{
    const QString issueId = issueWithPhotographs(2);
    QQuickItem *page = open(issueId);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 2; }));
    // The second record is kept for comparison. After the first photograph is deleted, the list
    // must hold exactly this one record.
    const ImageListItemModel kept = viewModelOf(page)->images()[1];

    QObject *alert = popup(page, "image_delete_alert");
    scene.click(test::QmlScene::centreOf(part(cells(page)[0], "issue_photo_delete")));
    // The alert is waited on before its texts are read, since it opens asynchronously after the
    // click.
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title"), QStringLiteral("Delete Image"));
    EXPECT_EQ(alert->property("message"), QStringLiteral("This image will be parmanently deleted."));
    test::saveScreenshot(&scene.window, QStringLiteral("issue-delete-image-alert"));
    clickButtonIn(alert, "confirm_delete_cancel");
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    // Cancelling leaves both photographs in the store.
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).value().images.size(), 2);

    // The same alert object is opened again for the second attempt, and this time the deletion is
    // confirmed.
    scene.click(test::QmlScene::centreOf(part(cells(page)[0], "issue_photo_delete")));
    clickButtonIn(alert, "confirm_delete_delete");
    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 1; }));
    EXPECT_EQ(viewModelOf(page)->images(), QList<ImageListItemModel>{kept});
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).value().images.size(), 1);
}

TEST_F(IssueDetailsScreen, DeletingTheIssueAsksThenLeavesTheScreen)
{
    // An issue without photographs is enough here; only the issue itself is deleted.
    const QString issueId = issueWithPhotographs(0);
    QQuickItem *page = open(issueId);
    ASSERT_NE(page, nullptr);
    QObject *alert = popup(page, "issue_delete_alert");
    scene.click(test::QmlScene::centreOf(part(page, "issue_delete_button")));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title"), QStringLiteral("Delete"));
    EXPECT_EQ(alert->property("message"),
              QStringLiteral("Issue and its details including the images will be parmanently deleted."));
    test::saveScreenshot(&scene.window, QStringLiteral("issue-delete-alert"));
    clickButtonIn(alert, "confirm_delete_delete");
    // Confirming pops the screen back to the project page and calls the link's onDismiss once.
    ASSERT_TRUE(waitUntil([&] { return scene.root->property("depth").toInt() == 1; }));
    EXPECT_EQ(scene.root->property("dismissals").toInt(), 1);
    // After deletion, the data source answers with an error instead of the issue.
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).error().message, QStringLiteral("Issue not found"));
}

TEST_F(IssueDetailsScreen, ARedrawnThumbnailShowsInItsCell)
{
    QQuickItem *page = open(issueWithPhotographs(2));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 2; }));
    ImageListItemModel redrawn = viewModelOf(page)->images()[1];
    // Before any redraw the cell shows the photograph itself, because this record has no thumbnail
    // yet.
    EXPECT_EQ(cells(page)[1]->property("pictureUrl").toUrl(), *redrawn.location) << "no thumbnail: the photograph";
    // The thumbnail address is built with thumbnailUrl, so it points where postRedrawnThumbnail
    // will write the file.
    redrawn.thumbLocation = ImageListItemModel::thumbnailUrl(FileUtility::shared(), QStringLiteral("redrawn.jpeg"), QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(postRedrawnThumbnail(redrawn));
    // Only the second cell should switch over to the redrawn thumbnail.
    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 2 && cells(page)[1]->property("pictureUrl").toUrl() == *redrawn.thumbLocation; }));
    // The first cell still shows its own photograph, so the notification reaches only the matching
    // record.
    EXPECT_EQ(cells(page)[0]->property("pictureUrl").toUrl(), *viewModelOf(page)->images()[0].location);
}

// A photograph file cut short is imported as far as it reads, and the screen says which file it was.
TEST_F(IssueDetailsScreen, ACutShortPhotographIsImportedAndNamed)
{
    const QString issueId = issueWithPhotographs(0);
    QQuickItem *page = open(issueId);
    ASSERT_NE(page, nullptr);
    // Each pixel gets its own colour, so the JPEG carries data all the way through and cutting it
    // in half loses real content. For example, (300, 10) becomes (44, 10, 184).
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, "JPEG", 90));
    }
    QTemporaryDir pictures;
    const QString path = pictures.filePath(QStringLiteral("IMG_0412.jpg"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the first half of the encoded bytes is written, which gives a file that ends
        // partway through the image.
        file.write(jpeg.left(jpeg.size() / 2));
    }
    // "Import", and the file chosen in the library's dialog.
    scene.click(test::QmlScene::centreOf(part(page, "issue_import_button")));
    QObject *dialog = nullptr;
    // More than one picker dialog object may exist, so the visible one is taken.
    ASSERT_TRUE(waitUntil([&] {
        for (QObject *candidate : page->findChildren<QObject *>(QStringLiteral("image_picker_dialog"))) {
            if (candidate->property("visible").toBool())
                dialog = candidate;
        }
        return dialog != nullptr;
    }));
    // The dialog is closed and the loader is given the file's URL directly, which avoids driving
    // the platform dialog.
    QMetaObject::invokeMethod(dialog, "close");
    QObject *loader = page->findChild<QObject *>(QStringLiteral("image_picker_loader"));
    ASSERT_NE(loader, nullptr);
    QMetaObject::invokeMethod(loader, "load", Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(path)}));

    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 1; }));
    QQuickItem *message = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (message = part(page, "toastMessage")) && message->isVisible(); }));
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("Damaged photograph, imported as far as it could be read: IMG_0412.jpg"));
    const auto stored = await(dataSource->getIssueDetails(issueId)).value().images;
    ASSERT_EQ(stored.size(), 1);
    // The stored copy is read back at the full 640 by 480, even though only part of the data could
    // be decoded.
    EXPECT_EQ(QImage(FileUtility::shared().documentPath(FileUtility::imagesFolder, *stored.constFirst().location)).size(),
              QSize(640, 480))
        << "kept as the app keeps every photograph";
    EXPECT_EQ(QFileInfo(path).size(), jpeg.size() / 2) << "the user's file is left as it is";
    test::saveScreenshot(&scene.window, QStringLiteral("issue-damaged-photograph"));
    // The file is logged as cut short (the decoder says so too), and nothing else is warned of
    // but the offscreen platform's word on the library's dialog.
    for (const QString &warning : log->warnings()) {
        // Only three kinds of warning are allowed here: the import's own note, the decoder's
        // complaint and the offscreen platform's message about the dialog.
        EXPECT_TRUE(warning.contains(QLatin1String("cut short")) || warning.contains(QLatin1String("Corrupt JPEG data"))
                    || warning.contains(QLatin1String("propagateSizeHints")))
            << warning.toStdString();
    }
    EXPECT_TRUE(log->contains(QStringLiteral("IMG_0412.jpg")));
    // The capture is replaced so TearDown checks a fresh one and does not fail on the warnings
    // accepted above.
    log.reset();
    log = std::make_unique<test::LogCapture>();
}

// "Import" adds one photograph. Several names typed into the file dialog's name field ("a" "b"):
// the first is added, and the others are named as not added rather than dropped unsaid.
TEST_F(IssueDetailsScreen, AnImportOfSeveralTypedNamesAddsOneAndNamesTheRest)
{
    const QString issueId = issueWithPhotographs(0);
    QQuickItem *page = open(issueId);
    ASSERT_NE(page, nullptr);
    QTemporaryDir pictures;
    // Three identical photographs are written, so any of them would be imported alike and only the
    // count and names matter.
    for (const char *name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(200, 80, 40));
        ASSERT_TRUE(photo.save(pictures.filePath(QLatin1String(name)), "JPEG"));
    }

    scene.click(test::QmlScene::centreOf(part(page, "issue_import_button")));
    QPointer<QFileDialog> dialog = test::shownFileDialog();
    ASSERT_TRUE(dialog) << "the library opens a file dialog";
    // The dialog allows a single existing file, which is why only the first typed name is added.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->setDirectory(pictures.path());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Quoted names typed into the dialog's name field are how several files get past a single-file
    // dialog.
    QTest::keyClicks(name, QStringLiteral("\"IMG_1.jpg\" \"IMG_2.jpg\" \"IMG_3.jpg\""));
    QTest::keyClick(name, Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return cells(page).size() == 1; }));
    QQuickItem *message = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (message = part(page, "toastMessage")) && message->isVisible(); }))
        << "the photographs not added are told of";
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("One photograph added"));
    // The names not added are listed in the toast's subtitle, in the order they were typed.
    EXPECT_EQ(part(page, "toastSubTitle")->property("text").toString(), QStringLiteral("Not added: IMG_2.jpg, IMG_3.jpg"));
    test::saveScreenshot(&scene.window, QStringLiteral("issue-import-several-names"));
    // The window is settled before the store is read, so no import still in flight can change the
    // count.
    ASSERT_TRUE(test::settle(&scene.window));
    EXPECT_EQ(await(dataSource->getIssueDetails(issueId)).value().images.size(), 1);
    // The offscreen platform's word on the library's dialog is all that is warned of.
    const QStringList warnings = log->warnings();
    log = std::make_unique<test::LogCapture>();
    for (const QString &warning : warnings)
        EXPECT_TRUE(warning.contains(QLatin1String("propagateSizeHints"))) << warning.toStdString();
}

// Scrolled down to the photographs, the screen stays where the user is whatever changes in the grid.
TEST_F(IssueDetailsScreen, TheScreenKeepsItsPlaceWhenItsPhotographsChange)
{
    // Eight photographs make the grid tall enough to scroll well past the fields above it.
    const QString issueId = issueWithPhotographs(8);
    QQuickItem *page = open(issueId);
    ASSERT_NE(page, nullptr);
    IssueDetailsViewModel *viewModel = viewModelOf(page);
    auto *grid = page->findChild<QQuickItem *>(QStringLiteral("issue_photo_grid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == 8; }));
    const auto contentY = [&] { return grid->property("contentY").toDouble(); };
    // The fifth photograph at the top of the view, with some above it and some below; or the end.
    const auto scrollTo = [&](bool theEnd) {
        if (theEnd)
            QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        else
            QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, 4), Q_ARG(int, 1 /* GridView.Beginning */));
        // Events are processed so contentY reflects the new position before it is read.
        QCoreApplication::processEvents();
        return contentY();
    };
    const auto firstShownPhotograph = [&] {
        for (QQuickItem *cell : cells(page)) {
            // The first shown cell is the first whose vertical middle is at or below the grid's
            // top, so a cell scrolled more than half out does not count.
            if (cell->mapToItem(grid, QPointF(0, cell->height() / 2)).y() >= 0)
                return cell->property("record").value<ImageListItemModel>().idText();
        }
        return QString();
    };
    const auto inViewNamed = [&](const char *name) {
        for (QQuickItem *cell : cells(page)) {
            const double y = cell->mapToItem(grid, QPointF(0, 0)).y();
            // Only a cell lying wholly inside the grid is used, so clicking its button is not
            // blocked by the view's edges.
            if (y >= 0 && y + cell->height() <= grid->height())
                return part(cell, name);
        }
        return static_cast<QQuickItem *>(nullptr);
    };
    // The editor pushed over the screen, and the drawing saved.
    const auto saveADrawing = [&] {
        QQuickItem *draw = inViewNamed("issue_photo_draw");
        ASSERT_NE(draw, nullptr);
        scene.click(test::QmlScene::centreOf(draw));
        QQuickItem *editor = pageNamed("image_editor");
        ASSERT_NE(editor, nullptr);
        QQuickItem *save = part(editor, "editor_save");
        // The test waits until save is enabled before clicking, since a click on a disabled button
        // does nothing.
        ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
        scene.click(test::QmlScene::centreOf(save));
        // Saving must return to this same page and not push another.
        ASSERT_EQ(screen(), page);
    };
    const auto addAPhotograph = [&] {
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        const qsizetype before = viewModel->images().size();
        viewModel->addPickedImages(PickedImages({photo}, 0));
        // Adding is asynchronous, so the test waits until the list has grown by one.
        ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == before + 1; }));
    };

    const struct
    {
        const char *change;
        bool atTheEnd;
        std::function<void()> make;
    } changes[] = {
        {"a redrawn thumbnail", false,
         [&] {
             // The sixth record gets a thumbnail, so the change lands among the cells in view
             // after scrolling to the fifth.
             ImageListItemModel redrawn = viewModel->images()[5];
             redrawn.thumbLocation = ImageListItemModel::thumbnailUrl(FileUtility::shared(), redrawn.locationUrl().fileName(),
                                                                QStringLiteral("7"));
             ASSERT_NO_FATAL_FAILURE(postRedrawnThumbnail(redrawn));
             // The test waits until the view model holds the updated record before the scroll
             // position is checked.
             ASSERT_TRUE(waitUntil([&] { return viewModel->images()[5] == redrawn; }));
         }},
        {"a drawing saved in the editor", false, saveADrawing},
        // Covered by the editor, the screen lays out without its bar: a taller grid at its end
        // would have to come up.
        {"a drawing saved at the end", true, saveADrawing},
        {"a photograph added", false, addAPhotograph},
        {"a photograph added at the end", true, addAPhotograph},
        {"a photograph deleted", false,
         [&] {
             QObject *alert = popup(page, "image_delete_alert");
             QQuickItem *remove = inViewNamed("issue_photo_delete");
             ASSERT_NE(remove, nullptr);
             const qsizetype before = viewModel->images().size();
             scene.click(test::QmlScene::centreOf(remove));
             clickButtonIn(alert, "confirm_delete_delete");
             ASSERT_TRUE(waitUntil([&] { return viewModel->images().size() == before - 1; }));
         }},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        const double scrolled = scrollTo(change.atTheEnd);
        // Starting more than 500 past originY ensures the view really is scrolled down. Keeping a
        // place at the top would prove nothing.
        ASSERT_GT(scrolled, grid->property("originY").toDouble() + 500) << "the view is scrolled down to the photographs";
        const QString shown = firstShownPhotograph();
        ASSERT_NO_FATAL_FAILURE(change.make());
        ASSERT_TRUE(test::settle(&scene.window));
        // A drift of up to one pixel is allowed, to cover rounding in the layout.
        EXPECT_NEAR(contentY(), scrolled, 1.0) << "the view kept its place";
        // The check is skipped for deletion because the removed photograph may be the one that
        // stood at the top.
        if (std::string_view(change.change) != "a photograph deleted") {
            EXPECT_EQ(firstShownPhotograph().toStdString(), shown.toStdString()) << "the same photograph stands at the top";
        }
    }
    test::saveScreenshot(&scene.window, QStringLiteral("issue-kept-its-place"));
}

} // namespace
} // namespace plumbrook
