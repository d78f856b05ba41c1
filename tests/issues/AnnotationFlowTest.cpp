#include "QmlScene.h"
#include "RecognizerOnFakes.h"

#include "AppAssembly.h"

#include "foundation/files/FileUtility.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/AnnotatedRendering.h"
#include "photos/ImageThumbGeneratorWorker.h"
#include "platform/notifications/NotificationCenter.h"

#include <LimneryView.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using testing::RecognizerOnFakes;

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
    void SetUp() override
    {
        assembleAppContainer();
        worker = std::make_unique<ImageThumbGeneratorWorker>(AppContainer::shared().imageEditingRepository(),
                                                             AppContainer::shared().projectListDataSource(),
                                                             AppContainer::shared().notificationCenter(),
                                                             AppContainer::shared().fileUtility());
        dataSource = AppContainer::shared().projectListDataSource();
        CreateProjectInfo info;
        info.title = QStringLiteral("Harbour Street");
        const QString projectId = await(dataSource->createProject(info)).value();
        issueId = await(dataSource->createIssue(projectId, QStringLiteral("Crack"), {}, {})).value();
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(240, 240, 240));
        ASSERT_TRUE(await(dataSource->addImageToIssue(issueId, photo)));
        ASSERT_NE(scene.load(sceneQml, {{QStringLiteral("recognizer"), QVariant::fromValue(recognizer.get())},
                                        {QStringLiteral("projectId"), projectId}}),
                  nullptr);
        scene.window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    }

    QQuickItem *current() const { return scene.root->property("current").value<QQuickItem *>(); }
    QQuickItem *pageNamed(const char *name) const
    {
        const bool shown = waitUntil([&] {
            return !scene.root->property("busy").toBool() && current() && current()->objectName() == QLatin1String(name);
        });
        return shown ? current() : nullptr;
    }
    static QQuickItem *part(QQuickItem *within, const char *name)
    {
        for (QQuickItem *item : test::itemsUnder(within)) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                return item;
        }
        return nullptr;
    }

    /** From the issue screen: "Draw" on its one photograph, until the editor can save. */
    limnery::quick::LimneryView *openEditor(QQuickItem *issuePage)
    {
        QQuickItem *draw = nullptr;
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
        EXPECT_TRUE(waitUntil([&] {
            return canvas && canvas->width() > 100 && save && save->isEnabled()
                   && canvas->toolName() == QLatin1String("Rectangle");
        }));
        return canvas;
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
    EXPECT_FALSE(canvas->hasShapes());

    // A drag across the middle of the photograph draws a rectangle.
    const QPointF origin = canvas->mapToScene(QPointF(0, 0));
    const QPoint from = (origin + QPointF(canvas->width() * 0.3, canvas->height() * 0.3)).toPoint();
    const QPoint to = (origin + QPointF(canvas->width() * 0.7, canvas->height() * 0.7)).toPoint();
    scene.press(from);
    for (int step = 1; step <= 10; ++step)
        scene.move(from + (to - from) * step / 10);
    scene.release(to);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));

    // The keys undo and redo it.
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));
    QTest::keyClick(&scene.window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !canvas->hasShapes(); }));
    QTest::keyClick(&scene.window, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return canvas->hasShapes(); }));

    QQuickItem *editor = current();
    scene.click(test::QmlScene::centreOf(part(editor, "editor_save")));
    ASSERT_EQ(pageNamed("issueDetailsView"), issuePage);

    // The drawing beside the photograph, and its annotated thumbnail.
    const auto issue = await(dataSource->getIssueDetails(issueId)).value();
    const QString photoName = *issue.images.constFirst().location;
    const FileUtility &files = FileUtility::shared();
    const QString annotation = files.annotationPath(FileUtility::baseName(photoName));
    const QString thumbnail = files.documentPath(FileUtility::thumbFolder, photoName);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(annotation) && QFile::exists(thumbnail); }));
    QFile stored(annotation);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("\"Rectangle\""));
    EXPECT_EQ(QImage(thumbnail).size(), QSize(720, 540));
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = await(dataSource->getIssueDetails(issueId)).value().images;
        return rows.constFirst().thumbLocation == photoName;
    }));

    // Reopened, the editor shows the rectangle.
    canvas = openEditor(issuePage);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->hasShapes());
}

} // namespace
} // namespace plumbrook
