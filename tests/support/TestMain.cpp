#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The one main of every test executable. Each test process runs offscreen on a fresh, private
// PLUMBROOK_HOME that is removed at exit, so test discovery works without a display and no test
// sees another's state. A test that restarts itself (test::rerunOnSameHome) hands its home to the
// second process in PLUMBROOK_TEST_HOME, and that one is kept. The report templates are read from
// the source tree, the app's plugins from the build tree.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<QTemporaryDir> fresh;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_TEST_HOME")) {
        fresh.emplace();
        if (!fresh->isValid())
            return 2;
        qputenv("PLUMBROOK_HOME", QFile::encodeName(fresh->path()));
    } else {
        qputenv("PLUMBROOK_HOME", qgetenv("PLUMBROOK_TEST_HOME"));
    }
    // Tests run from the build tree, away from where an installed app finds its report templates.
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_REPORT_RESOURCES"))
        qputenv("PLUMBROOK_REPORT_RESOURCES", PLUMBROOK_SOURCE_REPORT_DIR);
    // The app's plugins, where the build tree puts them.
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_PLUGIN_PATH"))
        qputenv("PLUMBROOK_PLUGIN_PATH", PLUMBROOK_BUILD_PLUGIN_DIR);

    // Widgets, as in the app: the photo library's file dialog falls back to them.
    // As in the app: the report's web engine needs shared OpenGL contexts, set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
