#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Plumbrook_AppPlugin)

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
