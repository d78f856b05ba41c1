// `cmake --install` into a temporary prefix gives an app that starts from the desktop's menu:
// the executable, the report templates where the report looks for them, a valid desktop entry
// that starts the installed executable, and its icon; the app needs nothing of the source or
// build trees.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace plumbrook {
namespace {

struct ProcessResult
{
    int exitCode = -1;
    QString output;
};

ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

void expectTheUsualPlaces(const QTemporaryDir &prefix)
{
    const QFileInfo binary(prefix.filePath(QStringLiteral("bin/plumbrook")));
    EXPECT_TRUE(binary.isFile() && binary.isExecutable());
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/plumbrook.svg"))).isFile());

    // Every template of the tree, where the report looks next to bin/.
    const QString source = QStringLiteral(PLUMBROOK_SOURCE_DIR "/resources/report");
    QStringList shipped;
    QDirIterator templates(source, QDir::Files, QDirIterator::Subdirectories);
    while (templates.hasNext())
        shipped.append(QDir(source).relativeFilePath(templates.next()));
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString &relative : shipped)
        EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("share/plumbrook/report/") + relative)).isFile())
            << relative.toStdString();

    // The plugins the app loads when first used, where it looks from bin/.
    for (const char *plugin : {"report_printing", "speech_engine", "cameras", "zip_engine"}) {
        const QString file = QStringLiteral(PLUMBROOK_INSTALL_LIBDIR "/plumbrook/plugins/libplumbrook_%1.so")
                                 .arg(QLatin1String(plugin));
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file.toStdString();
    }
}

void expectAValidEntryForTheInstalledApp(const QTemporaryDir &prefix)
{
    const QString entry = prefix.filePath(QStringLiteral("share/applications/plumbrook.desktop"));
    ASSERT_TRUE(QFileInfo(entry).isFile());

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (package desktop-file-utils)";
    const ProcessResult validation = run(validator, {entry});
    EXPECT_EQ(validation.exitCode, 0);
    EXPECT_EQ(validation.output.trimmed().toStdString(), "");

    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString().toStdString(),
              prefix.filePath(QStringLiteral("bin/plumbrook")).toStdString());
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString().toStdString(), "plumbrook");
    EXPECT_EQ(desktop.value(QStringLiteral("Type")).toString().toStdString(), "Application");
}

/**
 * Starts `program` in a mount namespace of its own in which the source tree and the build tree are
 * empty folders, so nothing it does can reach into them.
 */
void startWithTheTreesOutOfReach(QProcess &app, const QString &program, const QString &emptyFolder)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    ASSERT_FALSE(unshare.isEmpty()) << "unshare is missing (package util-linux)";
    QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    if (::geteuid() != 0)
        arguments.prepend(QStringLiteral("--map-root-user"));
    // The build tree first: it may lie inside the source tree.
    const QString script = QStringLiteral(
        "for tree in \"$1\" \"$2\"; do [ ! -d \"$tree\" ] || mount --bind \"$3\" \"$tree\" || exit 3; done; "
        "if [ -e \"$2/CMakeLists.txt\" ]; then echo 'the source tree is still in reach'; exit 3; fi; "
        "exec \"$4\"");
    arguments << QStringLiteral("sh") << QStringLiteral("-c") << script << QStringLiteral("sh")
              << QStringLiteral(PLUMBROOK_BINARY_DIR) << QStringLiteral(PLUMBROOK_SOURCE_DIR) << emptyFolder << program;
    app.start(unshare, arguments);
}

// Started from elsewhere, on a fresh home, with the source and build trees out of its reach, the
// installed app loads its QML modules and its first screen: the launch cleanup that the root
// screen starts runs to its end.
void expectTheInstalledAppToStart(const QTemporaryDir &prefix)
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    QTemporaryDir empty;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLUMBROOK_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *variable : {"PLUMBROOK_REPORT_RESOURCES", "QML_IMPORT_PATH", "QML2_IMPORT_PATH"})
        environment.remove(QString::fromLatin1(variable));
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(elsewhere.path());
    app.setProcessChannelMode(QProcess::MergedChannels);
    startWithTheTreesOutOfReach(app, prefix.filePath(QStringLiteral("bin/plumbrook")), empty.path());
    ASSERT_TRUE(app.waitForStarted());

    const QString started = QStringLiteral("Cleanup Complete - Statistics:");
    QString output;
    QDeadlineTimer deadline(60000);
    while (app.state() == QProcess::Running && !output.contains(started) && !deadline.hasExpired()) {
        app.waitForReadyRead(200);
        output += QString::fromLocal8Bit(app.readAll());
    }
    const bool running = app.state() == QProcess::Running;
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished();
    }
    output += QString::fromLocal8Bit(app.readAll());

    EXPECT_TRUE(running) << "the installed app stopped:\n" << output.toStdString();
    EXPECT_TRUE(output.contains(started)) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("is not installed"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("qrc:/"))) << "QML errors:\n" << output.toStdString();
}

TEST(AppInstall, IntoATemporaryPrefixGivesAnAppThatStartsFromTheMenu)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const ProcessResult install = run(QStringLiteral(PLUMBROOK_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(PLUMBROOK_BINARY_DIR), QStringLiteral("--prefix"),
                             prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    {
        SCOPED_TRACE("the usual places");
        expectTheUsualPlaces(prefix);
    }
    {
        SCOPED_TRACE("the desktop entry");
        expectAValidEntryForTheInstalledApp(prefix);
    }
    {
        SCOPED_TRACE("the installed app");
        expectTheInstalledAppToStart(prefix);
    }
}

} // namespace
} // namespace plumbrook
