#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Plumbrook_AppPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

TEST(AppQmlSmoke, MainWindowLoadsWithoutWarnings)
{
    g_warnings.clear();
    const auto previous = qInstallMessageHandler(collectWarnings);
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        engine.load(QUrl(QStringLiteral("qrc:/Plumbrook/App/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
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
                    images: [{ id: "a", location: "", thumbLocation: "", issueTitle: "Issue 1" }]
                }
                CustomImageView { width: 60; height: 60 }
                ImageSourceButton { source: ImageSources.camera(); symbol: "camera"; text: "Camera" }
                ImageSourceButton { source: ImageSources.photos(true); symbol: "photo.on.rectangle"; text: "Batch Import" }
                SymbolButton { symbol: "pencil"; text: "Create" }
                BackButton {}
                RoundedCornerMask { width: 20; height: 20 }
                CameraCapturePane { width: 100; height: 100 }
            }
            CustomNavigationLink { destination: Component { FullScreenImageViewerPlaceholder {} } }
            ActiveNavigationLink { destination: Component { Page {} } }
        }
    }
    ImagePickerView {}
}
)";
    g_warnings.clear();
    const auto previous = qInstallMessageHandler(collectWarnings);
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        engine.loadData(QByteArray(scene));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
