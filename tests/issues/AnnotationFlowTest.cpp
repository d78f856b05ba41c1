/*
 * Drives the issue screen's photo editor end to end in a QML scene, wired through the app
 * container as the app wires it. A test opens an issue, presses Draw, drags rectangles with
 * simulated mouse events, and uses the toolbar and its tool and colour pickers by mouse and by
 * keyboard. After saving, it checks the annotation file, the thumbnail, the stored rows and the
 * pixels the viewer draws. Page changes and file writes happen asynchronously, so each step polls
 * with `waitUntil` and names pages and parts by `objectName`. Colour choices persist in the
 * standard key-value store, so tests remove those keys before opening the editor and again when
 * they finish.
 */
#include "Popups.h"
#include "QmlScene.h"
#include "RecognizerOnFakes.h"

#include "AppAssembly.h"

#include "foundation/files/FileUtility.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"
#include "photos/ImageThumbGeneratorWorker.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/notifications/NotificationCenter.h"

#include <LimneryView.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using testing::RecognizerOnFakes;

// A stack whose first page holds a navigation link. `openIssue` sets the link's value, which
// pushes the issue screen for that id. The `current` and `busy` properties let C++ watch the
// stack.
constexpr const char *sceneQml = R"(
import QtQuick
import QtQuick.Controls
import Plumbrook.Ui
import Plumbrook.Issues

Item {
    id: scene
    required property SpeechRecognizer recognizer
    property string projectId
    readonly property Item current: stack.currentItem
    readonly property bool busy: stack.busy
    function openIssue(id) { issueLink.value = id }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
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
            }
        }
    }
}
)";

/** The issue screen with the app's annotated rendering and thumbnail worker, as the app wires them. */
class AnnotationFlow : public ::testing::Test, public RecognizerOnFakes
{
protected:
    // The container is assembled first, because the worker and the data source both come from it.
    void SetUp() override
    {
        assembleAppContainer();
        // The thumbnail worker is held for the whole test, so the thumbnails that saves ask for
        // are actually made.
        worker = std::make_unique<ImageThumbGeneratorWorker>(AppContainer::shared().imageEditingRepository(),
                                                             AppContainer::shared().projectListDataSource(),
                                                             AppContainer::shared().notificationCenter(),
                                                             AppContainer::shared().fileUtility());
        dataSource = AppContainer::shared().projectListDataSource();
        CreateProjectInfo info;
        info.title = QStringLiteral("Harbour Street");
        const QString projectId = await(dataSource->createProject(info)).value();
        // The issue gets one 400×300 light grey photograph. The later checks rely on its size and
        // its 4:3 proportions.
        issueId = await(dataSource->createIssue(projectId, QStringLiteral("Crack"), {}, {})).value();
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(240, 240, 240));
        ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo)));
        // The scene needs the required `recognizer` and the `projectId` at creation. A null root
        // means the QML failed to load.
        ASSERT_NE(scene.load(sceneQml, {{QStringLiteral("recognizer"), QVariant::fromValue(recognizer.get())},
                                        {QStringLiteral("projectId"), projectId}}),
                  nullptr);
        // The window must be active for the key clicks below to reach it.
        scene.window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    }

    QQuickItem *current() const { return scene.root->property("current").value<QQuickItem *>(); }
    QQuickItem *pageNamed(const char *name) const
    {
        // A page only counts once the stack has stopped moving, so a page that is still
        // mid-transition is never returned. On timeout this returns `nullptr`.
        const bool shown = waitUntil([&] {
            return !scene.root->property("busy").toBool() && current() && current()->objectName() == QLatin1String(name);
        });
        return shown ? current() : nullptr;
    }
    static QQuickItem *part(QQuickItem *within, const char *name)
    {
        // Only a visible item with the name counts, so hidden items with the same name are passed
        // over.
        for (QQuickItem *item : test::itemsUnder(within)) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                return item;
        }
        return nullptr;
    }

    /** The issue's editor opened with no colours chosen before: the pickers start at their defaults. */
    limnery::quick::LimneryView *openEditorWithDefaultColours()
    {
        // With no saved colours, both pickers start at their defaults, which the picker tests rely
        // on.
        KeyValueStore::standard().remove(QStringLiteral("strokeColorKey"));
        KeyValueStore::standard().remove(QStringLiteral("fillColorKey"));
        QMetaObject::invokeMethod(scene.root.get(), "openIssue", Q_ARG(QVariant, issueId));
        QQuickItem *issuePage = pageNamed("issueDetailsView");
        EXPECT_NE(issuePage, nullptr);
        return issuePage ? openEditor(issuePage) : nullptr;
    }

    /** From the issue screen: "Draw" on its one photograph, until the editor can save. */
    limnery::quick::LimneryView *openEditor(QQuickItem *issuePage)
    {
        QQuickItem *draw = nullptr;
        // The Draw button appears only once the issue's photograph has loaded, so the search is
        // repeated until it does.
        EXPECT_TRUE(waitUntil([&] { return (draw = part(issuePage, "issue_photo_draw")) != nullptr; }));
        if (!draw)
            return nullptr;
        scene.click(test::QmlScene::centreOf(draw));
        QQuickItem *editor = pageNamed("image_editor");
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        auto *canvas = qobject_cast<limnery::quick::LimneryView *>(part(editor, "editor_canvas"));
        QQuickItem *save = part(editor, "editor_save");
        // The editor is ready when the canvas has been laid out wider than 100, Save is enabled,
        // and the default Rectangle tool is active.
        EXPECT_TRUE(waitUntil([&] {
            return canvas && canvas->width() > 100 && save && save->isEnabled()
                   && canvas->toolName() == QLatin1String("Rectangle");
        }));
        return canvas;
    }

    /** The one visible popup (picker) named `name`, in the window's overlay. */
    QQuickItem *popupItem(const char *name) { return test::popupItem(&scene.window, QString::fromLatin1(name)); }
    /** The picker named `name` once it has opened and laid out what it offers, to be clicked in. */
    QQuickItem *openPicker(const char *name) { return test::waitForOpenPopup(&scene.window, QString::fromLatin1(name)); }

    /** A rectangle dragged across the middle of the canvas. */
    void drawRectangle(limnery::quick::LimneryView *canvas)
    {
        // The drag is computed in scene coordinates. For a canvas 600 wide at scene x 0, it runs
        // from x 180 to x 420. The ten moves between press and release make it a drag rather than
        // a click.
        const QPointF origin = canvas->mapToScene(QPointF(0, 0));
        const QPoint from = (origin + QPointF(canvas->width() * 0.3, canvas->height() * 0.3)).toPoint();
        const QPoint to = (origin + QPointF(canvas->width() * 0.7, canvas->height() * 0.7)).toPoint();
        scene.press(from);
        for (int step = 1; step <= 10; ++step)
            scene.move(from + (to - from) * step / 10);
        scene.release(to);
    }

    std::unique_ptr<ImageThumbGeneratorWorker> worker;
    test::QmlScene scene;
    std::shared_ptr<ProjectListDataSource> dataSource;
    QString issueId;
};

TEST_F(AnnotationFlow, DrawSaveAndReopenARectangle)
{
    QMetaObject::invokeMethod(scene.root.get(), "openIssue", Q_ARG(QVariant, issueId));
    QQuickItem *issuePage = pageNamed("issueDetailsView");
    ASSERT_NE(issuePage, nullptr);

    limnery::quick::LimneryView *canvas = openEditor(issuePage);
    ASSERT_NE(canvas, nullptr);
    // A photograph that has never been annotated opens with no shapes.
    EXPECT_FALSE(canvas->hasShapes());

    // A drag across the middle of the photograph draws a rectangle.
    drawRectangle(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));

    // The keys undo and redo it.
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    // Ctrl+Shift+Z redoes the undone rectangle. Ctrl+Y, further down, redoes as well.
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    QTest::keyClick(&scene.window, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));

    QQuickItem *editor = current();
    scene.click(test::QmlScene::centreOf(part(editor, "editor_save")));
    // Saving pops back to the same issue page instance.
    ASSERT_EQ(pageNamed("issueDetailsView"), issuePage);

    // The drawing beside the photograph, and its annotated thumbnail.
    const auto issue = await(dataSource->getIssueDetails(issueId)).value();
    const QString photoName = *issue.images.constFirst().location;
    const FileUtility &files = FileUtility::shared();
    // The annotation is found by the photograph's base name. The thumbnail keeps the photograph's
    // own file name inside the thumb folder.
    const QString annotation = files.annotationPath(FileUtility::baseName(photoName));
    const QString thumbnail = files.documentPath(FileUtility::thumbFolder, photoName);
    // Both files are written asynchronously, the thumbnail by the worker, so the check polls until
    // they exist.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(annotation) && QFile::exists(thumbnail); }));
    QFile stored(annotation);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("\"Rectangle\""));
    // The thumbnail keeps the photograph's proportions: 400×300 scaled to 720 wide gives 720×540.
    EXPECT_EQ(QImage(thumbnail).size(), QSize(720, 540));
    // The row's thumbnail location is set only after the worker has made the thumbnail, so this is
    // polled too.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = await(dataSource->getIssueDetails(issueId)).value().images;
        return rows.constFirst().thumbLocation == photoName;
    }));

    // Reopened, the editor shows the rectangle.
    canvas = openEditor(issuePage);
    // A second editor loads the saved annotation, so it opens with shapes.
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->hasShapes());
}

// The editor's toolbar shows what it holds and what it can do; its pickers list what they offer
// and report one choice, which the next editor starts with.
TEST_F(AnnotationFlow, TheToolbarShowsItsStateAndThePickersTheirChoices)
{
    limnery::quick::LimneryView *canvas = openEditorWithDefaultColours();
    ASSERT_NE(canvas, nullptr);
    QQuickItem *editor = current();
    // `part` finds the visible button by name within the editor. `title` reads that button's text.
    const auto button = [&](const char *name) { return part(editor, name); };
    const auto title = [&](const char *name) { return button(name)->property("text").toString(); };

    EXPECT_EQ(title("editor_tool"), QStringLiteral("Rectangle"));
    EXPECT_EQ(title("editor_undo"), QStringLiteral("\u2190"));
    EXPECT_EQ(title("editor_redo"), QStringLiteral("\u2192"));
    EXPECT_EQ(title("editor_stroke_width"), QStringLiteral("3"));
    EXPECT_EQ(title("editor_clear"), QStringLiteral("Clear"));
    EXPECT_EQ(title("editor_fill_color"), QString()) << "the clear colour is a colour";
    // With no history, undo and redo are disabled and drawn at half opacity.
    for (const char *name : {"editor_undo", "editor_redo"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
        EXPECT_EQ(button(name)->opacity(), 0.5) << name;
    }

    // The tool picker: twelve blue titles, Rectangle first and Angle last; a choice closes it.
    scene.click(test::QmlScene::centreOf(button("editor_tool")));
    QQuickItem *tools = openPicker("tool_picker");
    ASSERT_NE(tools, nullptr);
    // The tool picker is 90 wide. Its height is 12 rows of 54 plus 10, which is 658.
    EXPECT_EQ(tools->size(), QSizeF(90, 12 * 54 + 10));
    QStringList names;
    for (QQuickItem *item : test::itemsUnder(tools)) {
        if (item->objectName().startsWith(QLatin1String("tool_picker:")))
            names.append(item->objectName().mid(12));
    }
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.constFirst(), QStringLiteral("Rectangle"));
    EXPECT_EQ(names.constLast(), QStringLiteral("Angle"));
    scene.click(test::QmlScene::centreOf(part(tools, "tool_picker:Ellipse")));
    ASSERT_TRUE(waitUntil([&] { return !popupItem("tool_picker") && canvas->toolName() == QLatin1String("Ellipse"); }));
    EXPECT_EQ(title("editor_tool"), QStringLiteral("Ellipse"));

    // The colour pickers: eleven swatches, the last one "no colour"; each reports for its key.
    scene.click(test::QmlScene::centreOf(button("editor_stroke_color")));
    QQuickItem *strokes = openPicker("color_picker:strokeColorKey");
    ASSERT_NE(strokes, nullptr);
    // The colour picker is 44 wide. Its height is 11 rows of 54 plus 10, which is 604.
    EXPECT_EQ(strokes->size(), QSizeF(44, 11 * 54 + 10));
    // The swatch at index 4 sets the canvas stroke to yellow and stores it under `strokeColorKey`
    // as a string.
    scene.click(test::QmlScene::centreOf(part(strokes, "color_picker:strokeColorKey:4")));
    ASSERT_TRUE(waitUntil([&] { return !popupItem("color_picker:strokeColorKey"); }));
    EXPECT_EQ(canvas->strokeColor(), QColor(255, 255, 0));
    EXPECT_EQ(KeyValueStore::standard().stringValue(QStringLiteral("strokeColorKey")), QStringLiteral("FFFF00FF"));

    scene.click(test::QmlScene::centreOf(button("editor_fill_color")));
    QQuickItem *fills = openPicker("color_picker:fillColorKey");
    ASSERT_NE(fills, nullptr);
    // Index 10 is the last swatch. Picking it leaves the fill invalid, shows "x" as the button
    // title, and removes the stored key.
    QQuickItem *cross = part(fills, "color_picker:fillColorKey:10");
    ASSERT_NE(cross, nullptr);
    scene.click(test::QmlScene::centreOf(cross));
    ASSERT_TRUE(waitUntil([&] { return !popupItem("color_picker:fillColorKey"); }));
    EXPECT_FALSE(canvas->fillColor().isValid());
    EXPECT_EQ(title("editor_fill_color"), QStringLiteral("x"));
    EXPECT_FALSE(KeyValueStore::standard().object(QStringLiteral("fillColorKey")));

    // Undo and redo follow the history.
    drawRectangle(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    // The first drawn shape enables undo at full opacity, while redo stays disabled.
    EXPECT_TRUE(button("editor_undo")->isEnabled());
    EXPECT_EQ(button("editor_undo")->opacity(), 1.0);
    EXPECT_FALSE(button("editor_redo")->isEnabled());
    scene.click(test::QmlScene::centreOf(button("editor_undo")));
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    EXPECT_FALSE(button("editor_undo")->isEnabled());
    EXPECT_TRUE(button("editor_redo")->isEnabled());
    // Removes the stroke colour this test stored, so it does not carry over into later editors.
    KeyValueStore::standard().remove(QStringLiteral("strokeColorKey"));
}

// From the keyboard: Tab reaches the toolbar, Return, Enter or Space opens a picker (a click does
// too), Up and Down move its mark from the choice in use, and Return or Enter picks the marked one.
TEST_F(AnnotationFlow, ThePickersFollowTheKeyboard)
{
    limnery::quick::LimneryView *canvas = openEditorWithDefaultColours();
    ASSERT_NE(canvas, nullptr);
    QQuickItem *editor = current();
    const auto key = [&](Qt::Key k) { QTest::keyClick(&scene.window, k); };
    const auto tabTo = [&](const char *name) {
        QQuickItem *target = part(editor, name);
        // At most 20 Tab presses are tried. If the target never takes focus, this returns false.
        for (int tabs = 0; target && !target->hasActiveFocus() && tabs < 20; ++tabs)
            key(Qt::Key_Tab);
        return target && target->hasActiveFocus();
    };
    // The entry whose mark shows, by its name.
    const auto marked = [&](QQuickItem *picker, const char *mark) {
        // The visible mark item sits inside the entry it marks, so the parent's name identifies
        // that entry.
        for (QQuickItem *item : test::itemsUnder(picker)) {
            if (item->objectName() == QLatin1String(mark) && item->isVisible() && item->parentItem())
                return item->parentItem()->objectName();
        }
        return QString();
    };

    ASSERT_TRUE(tabTo("editor_tool"));
    key(Qt::Key_Return);
    QQuickItem *tools = openPicker("tool_picker");
    ASSERT_NE(tools, nullptr);
    // The mark starts on the tool in use.
    EXPECT_EQ(marked(tools, "tool_picker_mark"), QStringLiteral("tool_picker:Rectangle")) << "the tool in use";
    key(Qt::Key_Up);
    EXPECT_EQ(marked(tools, "tool_picker_mark"), QStringLiteral("tool_picker:Rectangle")) << "the first stays marked";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    // Down, Down, Up from Rectangle leaves the mark on the second entry, Pen.
    EXPECT_EQ(marked(tools, "tool_picker_mark"), QStringLiteral("tool_picker:Pen"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popupItem("tool_picker") && canvas->toolName() == QLatin1String("Pen"); }));

    // Space opens the stroke colours, marked on the red in use; the fourth below it is yellow.
    ASSERT_TRUE(tabTo("editor_stroke_color"));
    key(Qt::Key_Space);
    QQuickItem *strokes = openPicker("color_picker:strokeColorKey");
    ASSERT_NE(strokes, nullptr);
    // The stroke mark starts on swatch 0, the default colour.
    EXPECT_EQ(marked(strokes, "color_picker_mark"), QStringLiteral("color_picker:strokeColorKey:0"));
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    QQuickItem *yellow = part(strokes, "color_picker:strokeColorKey:4");
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(marked(strokes, "color_picker_mark"), yellow->objectName());
    // The window must finish drawing before its pixels are read.
    ASSERT_TRUE(test::settle(&scene.window));
    // The mark is seen: the accent ring at the swatch's edge, over its yellow.
    const QPointF edge = yellow->mapToScene(QPointF(1, yellow->height() / 2));
    EXPECT_EQ(scene.window.grabWindow().pixelColor(edge.toPoint()), QColor(0x1F, 0x6F, 0xD1));
    // Keypad Enter picks the marked swatch, just as Return does.
    key(Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return !popupItem("color_picker:strokeColorKey"); }));
    EXPECT_EQ(canvas->strokeColor(), QColor(255, 255, 0));
    EXPECT_EQ(KeyValueStore::standard().stringValue(QStringLiteral("strokeColorKey")), QStringLiteral("FFFF00FF"));

    // A picker opened with a click takes the keys too; the mark stops at the last entry, no colour.
    scene.click(test::QmlScene::centreOf(part(editor, "editor_fill_color")));
    QQuickItem *fills = openPicker("color_picker:fillColorKey");
    ASSERT_NE(fills, nullptr);
    EXPECT_EQ(marked(fills, "color_picker_mark"), QStringLiteral("color_picker:fillColorKey:0")) << "the clear fill is not offered";
    // Twelve Downs from index 0 stop at index 10, the last entry, because the mark does not go
    // past it.
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(marked(fills, "color_picker_mark"), QStringLiteral("color_picker:fillColorKey:10"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popupItem("color_picker:fillColorKey"); }));
    EXPECT_FALSE(canvas->fillColor().isValid());
    EXPECT_EQ(part(editor, "editor_fill_color")->property("text").toString(), QStringLiteral("x"));
    // Removes the stored stroke colour so that later editors start from defaults again.
    KeyValueStore::standard().remove(QStringLiteral("strokeColorKey"));
}

// A photograph opened full screen, "Draw", a drawing saved: back on the viewer, which shows the
// annotated photograph the save made, drawn anew at a size legible on the screen, not the
// 720-pixel thumbnail stretched over it.
TEST_F(AnnotationFlow, TheViewersDrawSavesThroughTheIssueAndShowsTheAnnotatedPhotographSharp)
{
    QMetaObject::invokeMethod(scene.root.get(), "openIssue", Q_ARG(QVariant, issueId));
    QQuickItem *issuePage = pageNamed("issueDetailsView");
    ASSERT_NE(issuePage, nullptr);
    QQuickItem *picture = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picture = part(issuePage, "issue_photo_picture")) != nullptr; }));
    // Clicking the photograph opens it full screen.
    scene.click(test::QmlScene::centreOf(picture) - QPoint(0, 40));
    QQuickItem *viewer = pageNamed("full_screen_image_viewer");
    ASSERT_NE(viewer, nullptr);
    QQuickItem *zoomable = part(viewer, "image_viewer_remote");
    ASSERT_NE(zoomable, nullptr);
    const QString photoName = *await(dataSource->getIssueDetails(issueId)).value().images.constFirst().location;
    // Before any drawing, the viewer shows the original photograph from the images folder.
    EXPECT_TRUE(zoomable->property("imageURL").toString().contains(QStringLiteral("/images/") + photoName));

    scene.click(test::QmlScene::centreOf(part(viewer, "viewer_draw")));
    QQuickItem *editor = pageNamed("image_editor");
    ASSERT_NE(editor, nullptr);
    auto *canvas = qobject_cast<limnery::quick::LimneryView *>(part(editor, "editor_canvas"));
    ASSERT_TRUE(waitUntil([&] {
        return canvas && canvas->width() > 100 && part(editor, "editor_save")->isEnabled()
               && canvas->toolName() == QLatin1String("Rectangle");
    }));
    drawRectangle(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    scene.click(test::QmlScene::centreOf(part(editor, "editor_save")));
    ASSERT_EQ(pageNamed("full_screen_image_viewer"), viewer);

    const FileUtility &files = FileUtility::shared();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(files.annotationPath(FileUtility::baseName(photoName))); }));
    // Shown once the new thumbnail is made (and again with each later one).
    ASSERT_TRUE(waitUntil([&] {
        const QString shown = part(viewer, "image_viewer_remote")->property("imageURL").toString();
        // The viewer then shows the photograph through the "annotated" image provider, with a URL
        // that names the photograph and contains "thumb".
        return shown.startsWith(QStringLiteral("image://annotated/") + photoName) && shown.contains(QStringLiteral("thumb"));
    }));
    QQuickItem *shown = part(viewer, "image_viewer_picture");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown->property("status").toInt() == 1; })); // Image.Ready
    const double dpr = scene.window.effectiveDevicePixelRatio();
    const QSizeF pixels(shown->implicitWidth(), shown->implicitHeight());
    // The picture is drawn from the annotated image rather than from the 720-pixel thumbnail. Its
    // longest side must be at least twice `annotatedImageDimension` in device pixels.
    EXPECT_GE(std::max(pixels.width(), pixels.height()), 2 * annotatedImageDimension * dpr)
        << pixels.width() << " x " << pixels.height();
    // The painted width in device pixels never exceeds the source width, apart from a rounding
    // tolerance of one part in a million.
    EXPECT_GE(pixels.width() * (1 + 1e-6), shown->property("paintedWidth").toReal() * dpr) << "never stretched";
    // The drawn picture keeps the photograph's 400/300 ratio, about 1.333.
    EXPECT_NEAR(pixels.width() / pixels.height(), 400.0 / 300.0, 0.01) << "the photograph's proportions";
    // The drawing is in it: the rectangle's red edge crosses the middle of its left side.
    const QImage grab = scene.window.grabWindow();
    // The picture is centred inside its item, so the painted area starts half the unused space in
    // from each edge. For example, an item 800 wide painting 600 starts 100 in.
    const QPointF topLeft = shown->mapToScene(QPointF((shown->width() - shown->property("paintedWidth").toReal()) / 2,
                                                      (shown->height() - shown->property("paintedHeight").toReal()) / 2));
    const QSizeF painted(shown->property("paintedWidth").toReal(), shown->property("paintedHeight").toReal());
    int reddest = 0;
    // The rectangle was dragged from 30% of the canvas, so its left edge should fall within this
    // 25–35% scan at mid height. Positions are scaled by the device pixel ratio to match the
    // grabbed image.
    for (double x = 0.25; x <= 0.35; x += 0.005) {
        const QColor c = grab.pixelColor((topLeft + QPointF(painted.width() * x, painted.height() * 0.5)).toPoint() * dpr);
        reddest = std::max(reddest, c.red() - c.green());
    }
    EXPECT_GT(reddest, 100) << "the drawn rectangle shows";
}

} // namespace
} // namespace plumbrook
