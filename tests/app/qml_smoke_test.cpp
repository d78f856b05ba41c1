/*
 * Smoke tests load the app's QML as it ships from the compiled-in resources and check that it
 * shows, behaves and logs no warnings. The RootWindow fixture loads Main.qml and takes the window,
 * the root view (the parent item of the one named navigationStack) and the RootContentViewModel.
 * It then waits for that view model's launch cleanup to end in success, so each fixture test
 * begins on a settled first screen. Tests reach items by objectName or run QML expressions in the
 * root view's context, where `stack` and `speechRecognizer` resolve. Warning checks open a
 * LogCapture before the work and read it only after the engine is destroyed or the pushed pages
 * are popped.
 */
#include "ManualClock.h"
#include "TestSupport.h"

#include "foundation/app/RootContentViewModel.h"
#include "foundation/ui/AlertToastData.h"
#include "foundation/ui/ToastPresenter.h"
#include "issues/SpeechRecognizer.h"
#include "platform/notifications/NotificationCenter.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

/** The app's window loaded as it ships, with its launch cleanup finished. */
class RootWindow : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so the tests use window, rootView
    // and viewModel without checking them again.
    void SetUp() override
    {
        test::useAppStyle();
        // With the resource root as an import path, imports such as Plumbrook.Ui and
        // Plumbrook.Issues in the expressions below are looked up under qrc:/.
        engine.addImportPath(QStringLiteral(":/"));
        engine.load(QUrl(QStringLiteral("qrc:/Plumbrook/App/Main.qml")));
        // Main.qml must give exactly one root object, and that object must be a QQuickWindow.
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        // The root view is the parent item of navigationStack, because evaluate() needs an item
        // whose QML context defines stack.
        rootView = window->findChild<QQuickItem *>(QStringLiteral("navigationStack"))->parentItem();
        viewModel = window->findChild<RootContentViewModel *>();
        ASSERT_NE(viewModel, nullptr);
        // launchCleanup() holds no task until the root screen starts one. The setup first polls
        // for the task to appear, then awaits it, and a failed cleanup fails the setup.
        ASSERT_TRUE(waitUntil([this] { return viewModel->launchCleanup().has_value(); }));
        EXPECT_TRUE(await(*viewModel->launchCleanup()).isSuccess());
    }

    // Evaluates expression in the root view's QML context with rootView as scope. A QML error is a
    // non-fatal failure. The result is the QObject the value holds, or null when it holds none,
    // for example the number from stack.depth.
    QObject *evaluate(const QString &expression)
    {
        QQmlExpression qml(qmlContext(rootView), rootView, expression);
        const QVariant value = qml.evaluate();
        EXPECT_FALSE(qml.hasError()) << qml.error().toString().toStdString();
        return value.value<QObject *>();
    }

    // Declared first so it is destroyed last: the three pointers below do not own anything and
    // point into objects this engine created.
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QQuickItem *rootView = nullptr;
    RootContentViewModel *viewModel = nullptr;
};

TEST(AppQmlSmoke, MainWindowLoadsWithoutWarnings)
{
    test::useAppStyle();
    // The capture starts before the engine exists and is read after the inner scope destroys it.
    // Warnings raised while loading and while tearing down therefore both count.
    test::LogCapture log;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        engine.load(QUrl(QStringLiteral("qrc:/Plumbrook/App/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // grabWindow() returns a null image when no frame could be rendered, so a non-null grab
        // shows the scene was drawn.
        EXPECT_FALSE(window->grabWindow().isNull());
        auto *viewModel = window->findChild<RootContentViewModel *>();
        ASSERT_TRUE(waitUntil([viewModel] { return viewModel->launchCleanup().has_value(); }));
        EXPECT_TRUE(await(*viewModel->launchCleanup()).isSuccess());
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(RootWindow, FirstPageIsTheProjectsPage)
{
    // The first page's own title and its navigation bar's text must both read Projects. A page at
    // the root of the stack hides the back button.
    auto *page = window->findChild<QQuickItem *>(QStringLiteral("projectsPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("title").toString(), QStringLiteral("Projects"));
    auto *title = page->findChild<QQuickItem *>(QStringLiteral("navigation_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Projects"));
    EXPECT_FALSE(page->findChild<QQuickItem *>(QStringLiteral("navigation_back_button"))->isVisible());
}

TEST_F(RootWindow, ShowToastNotificationShowsItsToastForTwoSeconds)
{
    auto *overlay = window->findChild<QQuickItem *>(QStringLiteral("rootToast"));
    auto *message = overlay->findChild<QQuickItem *>(QStringLiteral("toastMessage"));
    ASSERT_NE(message, nullptr);
    auto *presenter = overlay->findChild<ToastPresenter *>(QStringLiteral("toastPresenter"));
    ASSERT_NE(presenter, nullptr);
    // From here on the presenter's timing runs on a ManualClock, so the two seconds pass only
    // through advance() and never on real time.
    const auto clock = std::make_shared<test::ManualClock>();
    presenter->setClock(clock);

    NotificationCenter::defaultCenter().post(Notifications::showToast, AlertToastData::complete(QStringLiteral("Batch Issues create")));
    // The view model picks up the posted toast asynchronously, so the test waits for toastMessage
    // to hold a value before it moves the clock.
    ASSERT_TRUE(waitUntil([this] { return viewModel->toastMessage().has_value(); }));
    // A zero step lets the presenter act at the current instant; show is expected to be on only
    // after it.
    clock->advance(0ms);
    ASSERT_TRUE(overlay->property("show").toBool());
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("Batch Issues create"));
    auto *banner = overlay->findChild<QQuickItem *>(QStringLiteral("toastBanner"));
    ASSERT_TRUE(waitUntil([banner] { return banner->opacity() == 1.0; }));
    test::saveScreenshot(window, QStringLiteral("root-toast"));

    // It hides on its own after two seconds, and once its banner has gone the bound value is
    // cleared so the same toast can come again.
    clock->advance(1999ms);
    // At 1999 ms the toast is still shown. One more millisecond reaches exactly 2000 ms, where
    // show must already be off.
    EXPECT_TRUE(overlay->property("show").toBool());
    clock->advance(1ms);
    EXPECT_FALSE(overlay->property("show").toBool());
    ASSERT_TRUE(waitUntil([banner] { return !banner->isVisible(); }));
    // The value stays set while the banner fades out. It is cleared only at the next clock step
    // after the banner is invisible.
    EXPECT_TRUE(viewModel->toastMessage().has_value());
    clock->advance(0ms);
    EXPECT_FALSE(viewModel->toastMessage().has_value());
}

TEST_F(RootWindow, TappingTheToastDismissesIt)
{
    auto *overlay = window->findChild<QQuickItem *>(QStringLiteral("rootToast"));
    NotificationCenter::defaultCenter().post(
        Notifications::showToast, AlertToastData::systemImage(QStringLiteral("Press and hold to speak."), QStringLiteral("info.circle"),
                                                              AlertToastData::standardOrange()));
    ASSERT_TRUE(waitUntil([overlay] { return overlay->property("show").toBool(); }));
    auto *banner = overlay->findChild<QQuickItem *>(QStringLiteral("toastBanner"));
    // Waiting for full opacity and scale lets the entry animation end, so the click lands on the
    // banner at its final place and size.
    ASSERT_TRUE(waitUntil([banner] { return banner->opacity() == 1.0 && banner->scale() == 1.0; }));
    test::saveScreenshot(window, QStringLiteral("root-hint-toast"));
    const QPointF centre = banner->mapToScene(QPointF(banner->width() / 2, banner->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    // This test sets no ManualClock, so the one-second wait runs on real time.
    EXPECT_TRUE(waitUntil([overlay] { return !overlay->property("show").toBool(); }, 1s));
}

TEST_F(RootWindow, PushedPagesShowTheGenericBackButton)
{
    // The page is built inline and parented to stack. push returns the pushed item, which
    // evaluate() hands back as a QObject.
    QObject *page = evaluate(QStringLiteral(
        "stack.push(Qt.createQmlObject('import QtQuick.Controls; import Plumbrook.Ui; "
        "Page { header: NavigationBar { title: \"Details\" } }', stack))"));
    ASSERT_NE(page, nullptr);
    auto *back = page->findChild<QQuickItem *>(QStringLiteral("navigation_back_button"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    // Waiting until stack.busy is false lets the push transition end before the screenshot and the
    // back click.
    ASSERT_TRUE(waitUntil([this] {
        return !QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.busy")).evaluate().toBool();
    }));
    test::saveScreenshot(window, QStringLiteral("pushed-page"));
    // Invoking clicked emits the button's signal directly, and the stack must then pop back to
    // depth 1.
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_TRUE(waitUntil([this] {
        return QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.depth")).evaluate().toInt() == 1;
    }));
}

TEST_F(RootWindow, OneSharedSpeechRecognizerIsHandedToTheRootView)
{
    // The whole window tree must hold exactly one recognizer, and the root view's speechRecognizer
    // property must be that same object.
    const QList<SpeechRecognizer *> recognizers = window->findChildren<SpeechRecognizer *>();
    ASSERT_EQ(recognizers.size(), 1);
    EXPECT_EQ(rootView->property("speechRecognizer").value<SpeechRecognizer *>(), recognizers.constFirst());
}

TEST_F(RootWindow, SpeechToTextIsOnUnderTheRootAndOffOutsideIt)
{
    QObject *inside = evaluate(QStringLiteral(
        "Qt.createQmlObject('import QtQuick; import Plumbrook.Issues; Item { property bool flag: SpeechToTextEnabledKey.value }', "
        "stack.currentItem)"));
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->property("flag").toBool());
    delete inside; // the probe does not outlive the test's window

    // The same binding, in an object made by this engine but outside the window's tree, must read
    // false. The value therefore depends on where the item sits, not on the engine.
    QQmlComponent outside(&engine);
    outside.setData("import QtQuick\nimport Plumbrook.Issues\nItem { property bool flag: SpeechToTextEnabledKey.value }", QUrl());
    std::unique_ptr<QObject> detached(outside.create());
    ASSERT_NE(detached, nullptr) << outside.errorString().toStdString();
    EXPECT_FALSE(detached->property("flag").toBool());
}

// A screen reader says Accessible.name aloud: words, never an identifier (those go in objectName).
TEST_F(RootWindow, AccessibleNamesOfTheProjectsPageAreWords)
{
    // Breadth-first walk: children are appended to the list while it is read by index, so every
    // item under contentItem is visited once without recursion.
    QList<QQuickItem *> items{window->contentItem()};
    QStringList names;
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.append(items.at(i)->childItems());
        // Items without a QML context cannot have the Accessible attached property read through
        // QQmlProperty, so they are passed over.
        QQmlContext *context = qmlContext(items.at(i));
        if (!context)
            continue;
        const QString name = QQmlProperty(items.at(i), QStringLiteral("Accessible.name"), context).read().toString();
        if (!name.isEmpty())
            names.append(name);
    }
    // At least the create button must carry a spoken name. No name may hold an underscore, the
    // mark of an identifier.
    EXPECT_TRUE(names.contains(QStringLiteral("Create project"))) << names.join(QLatin1Char('|')).toStdString();
    for (const QString &name : std::as_const(names))
        EXPECT_FALSE(name.contains(QLatin1Char('_'))) << name.toStdString();
}

// Every page of the projects screens, pushed as the app pushes it, with its view model working
// against the app's store: nothing may warn while it loads, shows and leaves.
TEST_F(RootWindow, EveryProjectsPageLoadsWithoutWarnings)
{
    // A page and its initial properties, as a script; `speechRecognizer` is the root view's.
    const std::pair<const char *, const char *> pages[] = {
        {"CreateOrEditProjectView", "{speechRecognizer: speechRecognizer}"},
        {"CreateOrEditProjectView", "{projectId: 'NO-SUCH-PROJECT', speechRecognizer: speechRecognizer}"},
        {"ProjectDetailsView", "{projectId: 'NO-SUCH-PROJECT', speechRecognizer: speechRecognizer}"},
    };
    test::LogCapture log;
    for (const auto &[page, properties] : pages) {
        // Each page is loaded from the resources and pushed with its properties object spliced in
        // as script. The NO-SUCH-PROJECT rows open pages with an id the store does not have.
        QObject *pushed = evaluate(QStringLiteral("stack.push(Qt.createComponent('qrc:/Plumbrook/Projects/%1.qml'), %2)")
                                       .arg(QString::fromLatin1(page), QString::fromLatin1(properties)));
        ASSERT_NE(pushed, nullptr) << page;
        ASSERT_TRUE(waitUntil([this] {
            return !QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.busy")).evaluate().toBool();
        }));
        ASSERT_TRUE(test::settle(window)) << page;
        evaluate(QStringLiteral("stack.pop()"));
        // Each page is popped back to depth 1, so the next page is pushed onto the first page
        // alone.
        ASSERT_TRUE(waitUntil([this] {
            return QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.depth")).evaluate().toInt() == 1;
        }));
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
}

// The export/import page as the settings screen pushes it, with both alerts opened and closed.
TEST_F(RootWindow, TheExportImportPageAndItsAlertsLoadWithoutWarnings)
{
    test::LogCapture log;
    QObject *page = evaluate(QStringLiteral("stack.push(Qt.createComponent('qrc:/Plumbrook/Backup/ExportImportView.qml'), {})"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([this] {
        return !QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.busy")).evaluate().toBool();
    }));
    // Each alert is opened and then closed. The test waits for opened, then for visible to drop,
    // so both the enter and the exit transitions run to their end.
    for (const char *alert : {"exportAlert", "importAlert"}) {
        QObject *dialog = page->findChild<QObject *>(QString::fromLatin1(alert));
        ASSERT_NE(dialog, nullptr) << alert;
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(waitUntil([dialog] { return dialog->property("opened").toBool(); }));
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->property("visible").toBool(); }));
    }
    evaluate(QStringLiteral("stack.pop()"));
    ASSERT_TRUE(waitUntil([this] {
        return QQmlExpression(qmlContext(rootView), rootView, QStringLiteral("stack.depth")).evaluate().toInt() == 1;
    }));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
}

// Every component of the UI kit and the photo pieces, as the screens place them.
TEST(AppQmlSmoke, UiKitAndPhotoComponentsLoadWithoutWarnings)
{
    static const char scene[] = R"(
import QtQuick
import QtQuick.Controls
import Plumbrook.Ui
import Plumbrook.Photos

ApplicationWindow {
    width: 390
    height: 844
    visible: true

    StackView {
        anchors.fill: parent
        initialItem: Page {
            header: NavigationBar {
                title: "Smoke"
                ToolButton { contentItem: SystemImage { name: "square.and.arrow.up" } }
            }
            Column {
                SnappingHorizontalScrollView {
                    width: 390
                    height: 219.375
                }
                CustomImageView { width: 60; height: 60 }
                ImageSourceButton { source: ImageSources.camera(); symbol: "camera"; text: "Camera" }
                ImageSourceButton { source: ImageSources.photos(true); symbol: "photo.on.rectangle"; text: "Batch Import" }
                SymbolButton { symbol: "pencil"; text: "Create" }
                BackButton {}
                RoundedCornerMask { width: 20; height: 20 }
                CameraCapturePane { width: 100; height: 100 }
            }
            CustomNavigationLink { destination: Component { FullScreenImageViewer {} } }
            ImageEditorView {}
            ImageViewerRemote { width: 100; height: 100; imageURL: "not a url" }
            ActiveNavigationLink { destination: Component { Page {} } }
        }
    }
    ImagePickerView {}
}
)";
    test::useAppStyle();
    test::LogCapture log;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        // The scene comes from a string, so its imports resolve only through the engine's import
        // path.
        engine.loadData(QByteArray(scene));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        // One pass of the event loop lets work queued during loading run before the scope destroys
        // the engine, so warnings from that work are captured too.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace plumbrook
