/*
 * End-to-end tests of how the app launches, refuses a state it cannot use, brings a running copy
 * forward, restores its window, keeps changes it cannot store and quits on signals. Tests that
 * need the app object in this process rerun themselves in a fresh process on the same home,
 * because the store closes with the application object; an environment variable then tells the
 * rerun which role or step to take. Other tests start the app binary as a child on a temporary
 * home on the offscreen platform. They read its merged output for markers such as "Cleanup
 * Complete", "State in" or "Unresolved error", then kill or signal it and compare the files it
 * left, by hash, with those before. Helpers build stores through the app's own writers, or through
 * bare SQLite to play another program, a crash or damage.
 */
#include "foundation/files/FileUtility.h"
#include "ManualClock.h"
#include "StoreConditions.h"
#include "TestSupport.h"

#include "TarnwickApp.h"
#include "WindowPlacement.h"
#include "foundation/app/QuitViewModel.h"
#include "foundation/app/RootContentViewModel.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "foundation/wiring/AppContainer.h"
#include "issues/IssueDetailsViewModel.h"
#include "platform/instance/QuitSignals.h"
#include "platform/instance/SingleInstance.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/paths/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

// A file that cannot be opened hashes to an empty array, so a missing file and an unreadable one
// compare alike.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

/**
 * Whether this case must run in a process of its own: the app's store closes with its application
 * object, so a process makes one, and a second case making its own in a whole run would run over
 * a closed store. Such a case runs itself again in a fresh process instead.
 */
bool runsInAProcessOfItsOwn()
{
    static bool madeOne = false;
    // The first case to call this in a process runs here, as does any case inside a rerun; every
    // later case in the same process reruns itself on the same home, expects the rerun to exit 0,
    // and tells its caller to return.
    if (!std::exchange(madeOne, true) || test::isRerun())
        return false;
    EXPECT_EQ(test::rerunOnSameHome(), 0);
    return true;
}

// A full launch in this process: the documents folder and store file exist, one NEW_LAUNCH line
// with the device name is logged, the launch cleanup succeeds, and closing the window ends the
// event loop.
TEST(AppLaunch, StartsShowsProjectsRunsCleanupAndClosesCleanly)
{
    if (runsInAProcessOfItsOwn())
        return;
    test::useAppStyle();
    test::LogCapture log;
    {
        // The app lives only inside this block, so it is destroyed, and its store closed, before
        // the write-ahead log is checked below.
        TarnwickApp app;
        EXPECT_TRUE(QDir(AppPaths::documents()).exists());
        EXPECT_TRUE(QFile::exists(AppPaths::storeFile()));
        EXPECT_EQ(log.count(QStringLiteral("NEW_LAUNCH device=") + AppDelegate::deviceName()), 1);

        ASSERT_TRUE(app.showRootWindow());
        auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
        auto *viewModel = window->findChild<RootContentViewModel *>();
        // launchCleanup stays empty until the view model has started the cleanup, so the test
        // waits for it before dereferencing it.
        ASSERT_TRUE(waitUntil([viewModel] { return viewModel->launchCleanup().has_value(); }));
        EXPECT_TRUE(await(*viewModel->launchCleanup()).isSuccess());
        EXPECT_TRUE(log.contains(QStringLiteral("Cleanup Complete - Statistics:")));

        // Closing the last window ends the event loop.
        QTimer::singleShot(0, window, &QQuickWindow::close);
        // The close is queued on a zero timer so that it runs inside exec's loop, where closing
        // the last window can end that loop.
        QGuiApplication::exec();
    }
    // The store was closed: its write-ahead log is folded back and removed.
    EXPECT_FALSE(QFile::exists(AppPaths::storeFile() + QStringLiteral("-wal")));
}

// With the AfterFirstFrame content the launch view is shown first and the store is opened only
// afterwards, so no NEW_LAUNCH has been logged yet and no projects page exists.
TEST(AppLaunch, TheFirstFrameShowsTheLaunchViewAndTheScreensFollowIt)
{
    if (runsInAProcessOfItsOwn())
        return;
    test::useAppStyle();
    test::LogCapture log;
    TarnwickApp app(TarnwickApp::Content::AfterFirstFrame);
    ASSERT_TRUE(app.showRootWindow());
    auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    auto *launchView = window->findChild<QQuickItem *>(QStringLiteral("launchView"));
    ASSERT_NE(launchView, nullptr);
    EXPECT_TRUE(launchView->isVisible());
    EXPECT_EQ(window->findChild<QObject *>(QStringLiteral("projectsPage")), nullptr);
    // The store is opened, and the launch handled, once the launch view is out.
    EXPECT_EQ(log.count(QStringLiteral("NEW_LAUNCH device=") + AppDelegate::deviceName()), 0);

    // The spy counts presented frames, showing that at least one frame reached the screen by the
    // time the projects page has appeared.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(waitUntil([window] { return window->findChild<QObject *>(QStringLiteral("projectsPage")) != nullptr; }));
    EXPECT_GE(frames.count(), 1);
    EXPECT_EQ(log.count(QStringLiteral("NEW_LAUNCH device=") + AppDelegate::deviceName()), 1);
    EXPECT_FALSE(launchView->isVisible());
    // The empty list's invitation is made once the fetch says there are no projects.
    EXPECT_TRUE(waitUntil([window] {
        auto *emptyState = window->findChild<QQuickItem *>(QStringLiteral("project_list_empty_state"));
        return emptyState != nullptr && emptyState->isVisible();
    }));
}

/** The environment the app runs in on `home`: offscreen, its info messages shown. */
QProcessEnvironment appEnvironment(const QString &home)
{
    // Starting from the system environment keeps PATH and the rest; PLUMBROOK_HOME moves the app's
    // state to the given folder, and the logging rule turns on info messages of every plumbrook
    // category.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLUMBROOK_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("plumbrook.*.info=true"));
    return environment;
}

/** The app binary on `home`, offscreen, or `program` with `arguments` in that environment; output merged. */
void startApp(QProcess &app, const QString &home, const QString &program = QStringLiteral(PLUMBROOK_APP_BINARY),
              const QStringList &arguments = {})
{
    app.setProcessEnvironment(appEnvironment(home));
    // Merged channels let one readAll collect both standard output and standard error, whichever
    // of them carries a marker.
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(program, arguments);
}

/** A store of the app's schema at `path` with many projects, closed. */
void writeStore(const QString &path)
{
    auto store = PersistenceController::openStore(path);
    ASSERT_NE(store, nullptr);
    ProjectListDataSourceImpl dataSource(store, FileUtility::shared());
    // 300 projects, each with a description repeated 20 times, make the file large enough for
    // damagePage, which needs more than 40 pages of 4096 bytes.
    for (int i = 0; i < 300; ++i) {
        CreateProjectInfo info;
        info.title = QStringLiteral("Project %1").arg(i);
        info.description = QStringLiteral("A long description ").repeated(20);
        ASSERT_TRUE(await(dataSource.createProject(info)));
    }
}

/** Every file in `folder` whose name starts with "Tarnwick.sqlite", with its content's hash. */
QMap<QString, QByteArray> storeFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // The pattern picks up the store and any companion files that share its name prefix, such as
    // SQLite's -wal and -shm; hidden files are included, and hex hashes keep failure messages
    // readable.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("Tarnwick.sqlite*")}, QDir::Files | QDir::Hidden))
        files.insert(name, fileHash(QDir(folder).filePath(name)).toHex());
    return files;
}

/** Runs `sql` on the database at `path` with SQLite alone, as another program would; closed as if killed when `killed`. */
void runOnDatabase(const QString &path, const char *sql, bool killed = false)
{
    sqlite3 *handle = nullptr;
    // sqlite3_open creates the file when it is missing, so this also makes a new database at an
    // empty path.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    char *message = nullptr;
    // SQLite's error text, if any, is appended to the failure before it is freed.
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    if (killed)
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_close(handle), SQLITE_OK);
}

/**
 * Starts the app (or `program` with `arguments`) on `home` and waits until it has ended by itself,
 * or has taken the store (then it is killed); its output. `ended` tells which.
 */
QString launchUntilEndedOrOpened(const QString &home, bool *ended, const QString &program = QStringLiteral(PLUMBROOK_APP_BINARY),
                                 const QStringList &arguments = {})
{
    QProcess app;
    startApp(app, home, program, arguments);
    QByteArray log;
    // "State in" in the output is taken as the sign that the app got past opening the store; the
    // loop stops on it or on the process ending.
    const bool done = waitUntil([&] {
        log += app.readAll();
        return app.state() == QProcess::NotRunning || log.contains("State in");
    }, 30s);
    *ended = done && app.state() == QProcess::NotRunning;
    app.kill();
    app.waitForFinished();
    // An app that stops by itself over a bad state must do so with a normal exit and code 1.
    EXPECT_TRUE(!*ended || (app.exitStatus() == QProcess::NormalExit && app.exitCode() == 1))
        << "ended with " << app.exitCode();
    // Reading once more after the process has finished picks up what it wrote between the last
    // poll and its end.
    return QString::fromLocal8Bit(log + app.readAll());
}

// Each damaged-store case must make the app stop with the case's message and the general one, log
// no NEW_LAUNCH, and leave every store-named file in the home byte for byte as it was.
TEST(AppLaunch, AStoreThatCannotBeOpenedStopsTheAppAndIsLeftAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> prepare;
        const char *message;
    };
    // Overwrites the 4096-byte page at offset 20 pages with one repeated byte; the size check
    // makes sure that page lies well inside the file.
    const auto damagePage = [](const QString &store) {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 40 * 4096);
        file.seek(20 * 4096);
        file.write(QByteArray(4096, '\x5a'));
    };
    const QList<Case> cases = {
        {"not a database",
         [](const QString &store) {
             QFile corrupt(store);
             ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
             // 4096 bytes of text lack SQLite's header, so the file is not a database at all; only
             // the message's prefix is checked for this case.
             corrupt.write(QByteArray(4096, 'x'));
         },
         "Unresolved error "},
        {"one damaged page",
         [&](const QString &store) {
             writeStore(store);
             damagePage(store);
         },
         "Unresolved error The store is damaged"},
        {"one damaged page, the log of a killed run and its index beside",
         [&](const QString &store) {
             writeStore(store);
             // The killed run's insert stays in the -wal file beside the store, so the app faces a
             // damaged main file together with a log of a crashed run.
             runOnDatabase(store, "INSERT INTO ProjectListItemDataModel (project_id, title) VALUES ('ZZ', 'in the log')", true);
             ASSERT_GT(QFileInfo(store + QStringLiteral("-wal")).size(), 0);
             damagePage(store);
         },
         "Unresolved error The store is damaged"},
        {"the app's store without one of its tables",
         [](const QString &store) {
             writeStore(store);
             runOnDatabase(store, "DROP TABLE IssueImageDataModel");
         },
         "Unresolved error The store is damaged: it lacks the table IssueImageDataModel"},
        {"the app's store, a table without a column",
         [](const QString &store) {
             writeStore(store);
             runOnDatabase(store, "ALTER TABLE ProjectListItemDataModel DROP COLUMN client");
         },
         "Unresolved error The store is damaged: it lacks the column client of the table ProjectListItemDataModel"},
    };
    // Each case gets its own fresh home, and the snapshot is taken after preparing it, so any
    // change, or any new file with a store-named prefix such as a log the app made, makes the two
    // maps differ.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        c.prepare(home.filePath(QStringLiteral("Tarnwick.sqlite")));
        const QMap<QString, QByteArray> before = storeFiles(home.path());

        bool ended = false;
        const QString output = launchUntilEndedOrOpened(home.path(), &ended);
        EXPECT_TRUE(ended) << "the app took the store: " << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(c.message))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Plumbrook's data could not be opened, and was left as it was.")));
        EXPECT_FALSE(output.contains(QStringLiteral("NEW_LAUNCH"))) << "nothing ran over the damaged store";
        EXPECT_EQ(storeFiles(home.path()), before) << "the store, its log and index as they were, and nothing new beside them";
    }
}

// A database that is not the app's, with or without its log, must stop the app with the
// other-program message and be left untouched.
TEST(AppLaunch, AnotherProgramsDatabaseInTheStoresPlaceStopsTheAppAndIsLeftAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> prepare;
    };
    const QList<Case> cases = {
        {"another program's tables",
         [](const QString &store) {
             // The path does not exist yet, so this creates a plain database holding only another
             // program's table.
             runOnDatabase(store, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes (body) VALUES ('theirs')");
         }},
        {"another program's tables, its write-ahead log and index beside",
         [](const QString &store) {
             // The checkpoint moves the table into the main file; the insert after it stays only
             // in the log, which the killed close keeps beside the file.
             runOnDatabase(store, "PRAGMA journal_mode = WAL; CREATE TABLE notes (body TEXT); PRAGMA wal_checkpoint(TRUNCATE); "
                                  "INSERT INTO notes VALUES ('in the log')",
                           true);
         }},
        {"another application's id, no tables yet", [](const QString &store) { runOnDatabase(store, "PRAGMA application_id = 1196444487"); }},
        {"the app's store and a table it never made",
         [](const QString &store) {
             // A genuine store made and shut down by the app's own controller, to which a table
             // the app never makes is then added.
             auto made = PersistenceController::openStore(store);
             ASSERT_NE(made, nullptr);
             made->shutdown();
             runOnDatabase(store, "CREATE TABLE extra (x)");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        c.prepare(home.filePath(QStringLiteral("Tarnwick.sqlite")));
        const QMap<QString, QByteArray> before = storeFiles(home.path());

        bool ended = false;
        const QString output = launchUntilEndedOrOpened(home.path(), &ended);
        EXPECT_TRUE(ended) << "the app took the database as its store: " << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Unresolved error The store is another program's database"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("NEW_LAUNCH"))) << "nothing ran over the database";
        EXPECT_EQ(storeFiles(home.path()), before) << "the database, its log and index as they were, and nothing new beside them";
    }
}

/** A store made by the app's own writers at `path` with one project, closed, then `sql` run on it with SQLite's own API. */
void appStoreAfter(const QString &path, const char *sql)
{
    {
        // The block ends the app's handle on the store before SQLite opens the file on its own.
        auto store = PersistenceController::openStore(path);
        ASSERT_NE(store, nullptr);
        CreateProjectInfo info;
        info.title = QStringLiteral("Kept");
        ASSERT_TRUE(await(ProjectListDataSourceImpl(store, FileUtility::shared()).createProject(info)));
    }
    runOnDatabase(path, sql);
}

// Each of these states must be accepted: the app must reach "Cleanup Complete", and reopening the
// store afterwards must show the expected number of projects.
TEST(AppLaunch, AnEmptyFileAStoreOfEveryEarlierVersionAndOneAfterSqlitesUpkeepOpen)
{
    struct Case
    {
        QString name;
        std::function<void(const QString &)> prepare;
        int projects;
    };
    // An empty file is taken as a new store, so no project is expected in it.
    QList<Case> cases = {{QStringLiteral("an empty file"),
                          [](const QString &store) {
                              QFile empty(store);
                              ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
                          },
                          0}};
    // As a version before stores carried an identity wrote them: its schema, application id 0.
    for (int version = 1; version <= PersistenceController::schemaVersion; ++version) {
        cases.append({QStringLiteral("a store of schema %1 without an identity").arg(version),
                      [version](const QString &store) {
                          sqlite3 *handle = nullptr;
                          ASSERT_EQ(sqlite3_open(QFile::encodeName(store).constData(), &handle), SQLITE_OK);
                          // The raw handle is wrapped so the app's own migration and setters can
                          // run on it inside a single transaction.
                          StoreConnection connection(handle);
                          Transaction made(connection);
                          PersistenceController::migrate(connection, 0, version);
                          connection.setUserVersion(version);
                          connection.setApplicationId(0);
                          connection.prepare("INSERT INTO ProjectListItemDataModel (project_id, title) VALUES (?1, 'Kept')")
                              .bind(1, newUuidString())
                              .run();
                          made.commit();
                      },
                      1});
    }
    // What SQLite makes itself, and an index of the user's, beside the app's schema.
    const std::pair<const char *, const char *> upkeep[] = {
        {"ANALYZE", "ANALYZE"},
        {"a query by an index, then PRAGMA optimize, VACUUM and REINDEX",
         "SELECT count(*) FROM IssueListItemDataModel WHERE project_id = 'x'; PRAGMA optimize; VACUUM; REINDEX"},
        {"an index of the user's", "CREATE INDEX by_title ON ProjectListItemDataModel(title)"},
        {"a sequence left by a table of the user's that came and went",
         "CREATE TABLE scratch (id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO scratch DEFAULT VALUES; DROP TABLE scratch"},
    };
    // Each upkeep statement runs on a store the app made with one project; ANALYZE leaves
    // sqlite_stat tables and an AUTOINCREMENT table leaves sqlite_sequence behind, and none of
    // these may make the app refuse the store.
    for (const auto &[name, sql] : upkeep) {
        cases.append({QStringLiteral("the app's store after ") + QLatin1String(name),
                      [sql = sql](const QString &store) { appStoreAfter(store, sql); }, 1});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QTemporaryDir home;
        const QString store = home.filePath(QStringLiteral("Tarnwick.sqlite"));
        c.prepare(store);

        QProcess app;
        startApp(app, home.path());
        QByteArray output;
        // "Cleanup Complete" is taken as proof that the app opened the store and ran its launch;
        // the process is killed either way.
        const bool opened = waitUntil([&] {
            output += app.readAll();
            return output.contains("Cleanup Complete") || app.state() == QProcess::NotRunning;
        }, 30s);
        app.kill();
        app.waitForFinished();
        EXPECT_TRUE(opened && output.contains("Cleanup Complete")) << output.toStdString();
        // Without the marker the failure is already recorded, and reopening a store the app never
        // took would add nothing.
        if (!output.contains("Cleanup Complete"))
            continue;

        // Reopening with the app's controller and counting projects shows that opening or
        // migrating kept the data.
        auto reopened = PersistenceController::openStore(store);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(await(ProjectListDataSourceImpl(reopened, FileUtility::shared()).fetchProjects()).value().size(), c.projects);
        reopened->shutdown();
    }
}

/** Every file under `folder` with its content's hash. */
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Keys are paths relative to the folder, so two different folders with the same files compare
    // equal.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileHash(path));
    }
    return files;
}

// On a tiny disk the app must stop with the disk-full message, log no NEW_LAUNCH, and leave every
// file that was there before unchanged.
TEST(AppLaunch, ADiskTooFullToOpenTheStoreStopsTheAppWithTheMessageAndLeavesTheStateAsItWas)
{
    // A small disk of its own, mounted where only the app's run sees it and gone with it.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "needs root and unshare(1) to mount a small disk";
    // The script mounts a 4 MiB tmpfs over the disk folder, copies the start state onto it, fills
    // the disk with a filler file until dd fails, then shrinks the filler to leave the given KiB
    // free. It runs the app on the copy and copies the home back out whatever the app did. set +e
    // lets the copy run even after the app fails, and the script exits with the app's code.
    const QString script = QStringLiteral(R"sh(
        set -e
        disk=$1; start=$2; after=$3; free=$4; app=$5
        mount -t tmpfs -o size=4m tmpfs "$disk"
        cp -a "$start" "$disk/home"
        dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
        [ "$free" -eq 0 ] || truncate -s "-${free}K" "$disk/filler"
        set +e
        PLUMBROOK_HOME="$disk/home" "$app"
        code=$?
        cp -a "$disk/home" "$after"
        exit $code
    )sh");

    struct Case
    {
        const char *name;
        bool withStore;
        int freeKiB;
    };
    for (const Case &c : {Case{"a store, 16 KiB free", true, 16}, Case{"a store, nothing free", true, 0},
                          Case{"a first launch, 16 KiB free", false, 16}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        const QString start = work.filePath(QStringLiteral("start"));
        ASSERT_TRUE(QDir().mkpath(start));
        if (c.withStore) {
            // The preferences file beside the store shows that files other than the store are also
            // left alone.
            writeStore(start + QStringLiteral("/Tarnwick.sqlite"));
            QFile preferences(start + QStringLiteral("/preferences.json"));
            ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
            preferences.write(R"({"report_template_name": {"type": "string", "value": "compact"}})");
        }
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("disk"))));
        const QMap<QString, QByteArray> before = contents(start);

        QProcess app;
        // unshare gives the script a private mount namespace, so the tmpfs is seen only by this
        // run and goes away with it; the first "sh" after the script is $0 and the rest become $1
        // to $5. The empty home is never used, since the script sets PLUMBROOK_HOME itself.
        startApp(app, QString(), QStringLiteral("unshare"),
                 {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                  QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), work.filePath(QStringLiteral("disk")),
                  start, work.filePath(QStringLiteral("after")), QString::number(c.freeKiB), QStringLiteral(PLUMBROOK_APP_BINARY)});
        ASSERT_TRUE(app.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(app.readAll());

        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Unresolved error "))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("The disk that holds Plumbrook's data is full"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("NEW_LAUNCH"))) << "nothing ran over the store";
        const QMap<QString, QByteArray> after = contents(work.filePath(QStringLiteral("after")));
        // Only files present before are compared, so files the app added are allowed; in the
        // first-launch case nothing existed, and only the exit and messages are checked.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(AppLaunch, ASecondCopyOnTheSameStateBringsTheFirstForwardAndLeavesTheStateAlone)
{
    // This process is the first copy: it holds the state and saves to it.
    SingleInstance first(AppPaths::rootLocation());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Acquired);
    ASSERT_TRUE(AppPaths::ensureCreated());
    auto store = PersistenceController::openStore(AppPaths::storeFile());
    ProjectListDataSourceImpl dataSource(store, FileUtility::shared());
    CreateProjectInfo info;
    info.title = QStringLiteral("Before");
    ASSERT_TRUE(await(dataSource.createProject(info)));
    // Lists every entry under the state folder with its size, sorted, so any file added, removed
    // or resized shows up as a difference.
    const auto entries = [] {
        QStringList names;
        QDirIterator it(AppPaths::root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next() + QLatin1Char(' ') + QString::number(QFileInfo(it.filePath()).size()));
        names.sort();
        return names;
    };
    const QStringList before = entries();
    const QByteArray storeBefore = fileHash(AppPaths::storeFile());

    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QProcess second;
    // The second copy is the app binary on the same state folder; it must ask the first copy to
    // come forward once, say so, exit 0, and touch nothing.
    startApp(second, AppPaths::root());
    ASSERT_TRUE(waitUntil([&second] { return second.state() == QProcess::NotRunning; }, 30s));
    const QString output = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Plumbrook is already running on this state"))) << output.toStdString();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(fileHash(AppPaths::storeFile()), storeBefore);

    info.title = QStringLiteral("After");
    // The first copy must still be able to save after the second has come and gone.
    EXPECT_TRUE(await(dataSource.createProject(info))) << "the first copy keeps saving";
    EXPECT_EQ(await(dataSource.fetchProjects()).value().size(), 2);
}

TEST(AppLaunch, ASecondCopyBringsTheWindowForwardInTheStateItWasIn)
{
    if (runsInAProcessOfItsOwn())
        return;
    test::useAppStyle();
    SingleInstance first(AppPaths::rootLocation());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Acquired);
    TarnwickApp app;
    // Activation requests from a second copy raise this app's window, standing in for what the
    // app's main connects.
    QObject::connect(&first, &SingleInstance::activationRequested, &first, [&app] { app.raiseWindow(); });
    ASSERT_TRUE(app.showRootWindow());
    auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    struct Case
    {
        const char *name;
        Qt::WindowStates before;
        Qt::WindowStates after;
    };
    // A window minimized from maximized is told both, as X11 window managers say it.
    const Case cases[] = {
        {"maximized", Qt::WindowMaximized, Qt::WindowMaximized},
        {"full screen", Qt::WindowFullScreen, Qt::WindowFullScreen},
        {"normal", Qt::WindowNoState, Qt::WindowNoState},
        {"minimized from maximized", Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {"minimized from normal", Qt::WindowMinimized, Qt::WindowNoState},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->setWindowStates(c.before);
        // States are applied asynchronously, so the test waits until the window reports the wanted
        // state before starting the second copy.
        ASSERT_TRUE(waitUntil([&] { return window->windowStates() == c.before; }));
        const qsizetype askedBefore = asked.count();

        QProcess second;
        startApp(second, AppPaths::root());
        ASSERT_TRUE(waitUntil([&second] { return second.state() == QProcess::NotRunning; }, 30s));
        EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
        ASSERT_EQ(asked.count(), askedBefore + 1);
        // The raise is handled through queued events after the signal, so they are delivered
        // before the window's state is read.
        test::deliverQueuedEvents();
        EXPECT_EQ(window->windowStates(), c.after);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST(AppLaunch, AFolderThatIsNotTheAppsKeepsItsFilesAndItsMode)
{
    QTemporaryDir foreign;
    // The folder gets owner read, write and execute, and read and execute for group and others,
    // which must still be its mode after two launches.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(foreign.path(), mode));
    // Two files of the user's, one at the top and one in Documents/images under a new uuid name,
    // both dated a day back; both must survive the app's cleanup.
    const QStringList pictures = {QStringLiteral("holiday.jpg"),
                                  QStringLiteral("Documents/images/") + newUuidString() + QStringLiteral(".jpeg")};
    for (const QString &name : pictures) {
        QDir().mkpath(QFileInfo(foreign.filePath(name)).absolutePath());
        QFile file(foreign.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's");
        file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }

    // Twice: the second launch finds a store it did not create.
    for (int launch = 0; launch < 2; ++launch) {
        QProcess app;
        startApp(app, foreign.path());
        QByteArray output;
        const bool cleaned = waitUntil([&] {
            output += app.readAll();
            return output.contains("Cleanup Complete") || app.state() == QProcess::NotRunning;
        }, 30s);
        app.kill();
        app.waitForFinished();
        ASSERT_TRUE(cleaned && output.contains("Cleanup Complete")) << output.toStdString();
        // The cleanup must report that it left files alone rather than removing them.
        EXPECT_TRUE(output.contains("Files left alone")) << output.toStdString();
    }
    for (const QString &name : pictures)
        EXPECT_TRUE(QFile::exists(foreign.filePath(name))) << name.toStdString();
    EXPECT_EQ(QFileInfo(foreign.path()).permissions(), mode);
    // The app must not mark a foreign folder as its own home with a .plumbrook-home file.
    EXPECT_FALSE(QFile::exists(foreign.filePath(QStringLiteral(".plumbrook-home"))));
}

/** A new issue in a new project of the app's store; its id. */
QString appIssue(const QString &title)
{
    // Works through the shared container of the app running in this process, creating a project
    // named "Site" and an issue in it; returns the issue's id.
    auto dataSource = AppContainer::shared().projectListDataSource();
    CreateProjectInfo info;
    info.title = QStringLiteral("Site");
    const QString projectId = await(dataSource->createProject(info)).value();
    return await(dataSource->createIssue(projectId, title, std::nullopt, std::nullopt)).value();
}

/**
 * The first run: an issue change the locked store cannot take is kept, then the app quits with
 * the store still locked, or is killed.
 */
void endAppWithAKeptChange(bool crash)
{
    std::unique_ptr<test::StoreWriteLock> lock; // outlives the app: held across the quit
    TarnwickApp app;
    // A 100 ms busy timeout makes the save give up quickly once the store is locked.
    test::setBusyTimeout(*AppContainer::shared().coreDataContext(), 100ms);
    const QString issueId = appIssue(QStringLiteral("Crack"));
    // The lock is taken only after the issue exists, so creating it succeeds and only the later
    // save is refused.
    lock = std::make_unique<test::StoreWriteLock>(AppPaths::storeFile());
    const IssueTexts typed{QStringLiteral("Crack in the north wall"), QStringLiteral("Seen from the stairs"), QStringLiteral("Pat")};
    // The save fails because the store is busy; the error says the change was kept on disk.
    const auto saved = await(AppContainer::shared().pendingIssueSaves()->save(issueId, typed));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message,
              QStringLiteral("The store is busy. Your changes are kept and will be saved as soon as it is free."));
    if (crash) {
        // The process exits only if nothing has failed so far; after a failure it returns instead,
        // so the rerun reports that failure rather than exiting with 0.
        ASSERT_FALSE(::testing::Test::HasFailure());
        std::_Exit(0); // as the process being killed: no destructor, no last write
    }
}

// The parent reruns itself on the same home once ending with a quit and once with a crash, then
// checks that the kept file holds the change and that a fresh launch stores it and removes the
// file.
TEST(AppKeptChanges, AChangeKeptForALockedStoreIsStoredByTheNextLaunchAfterAQuitOrACrash)
{
    if (test::isRerun()) {
        endAppWithAKeptChange(qgetenv("PLUMBROOK_TEST_ENDING") == "crash");
        return;
    }
    const QString keptFile = KeptChanges::appFile();
    for (const char *ending : {"quit", "crash"}) {
        SCOPED_TRACE(ending);
        test::ScopedEnvironment endingVariable("PLUMBROOK_TEST_ENDING", ending);
        // The ending variable set above is inherited by the rerun, which then takes the
        // endAppWithAKeptChange branch.
        ASSERT_EQ(test::rerunOnSameHome(), 0);

        // The change is on disk, and only there.
        KeptChanges::Contents kept = KeptChanges(keptFile).load();
        ASSERT_EQ(kept.issues.size(), 1);
        const QString issueId = kept.issues.keys().constFirst();
        const IssueTexts typed = kept.issues.value(issueId);
        EXPECT_EQ(typed.title, QStringLiteral("Crack in the north wall"));

        // The app started anew, the store free: it stores the change and lets the file go.
        QProcess app;
        // The store is now free, since the lock ended with the rerun; the app binary is started on
        // the same state folder to store the kept change.
        startApp(app, AppPaths::root());
        QByteArray output;
        const bool stored = waitUntil([&] {
            output += app.readAll();
            // The kept file disappearing is the sign that the change was stored.
            return !QFile::exists(keptFile) || app.state() == QProcess::NotRunning;
        }, 30s);
        app.kill();
        app.waitForFinished();
        output += app.readAll();
        ASSERT_TRUE(stored && !QFile::exists(keptFile)) << output.toStdString();
        EXPECT_TRUE(output.contains("Kept from the last run: 1 issue changes")) << output.toStdString();

        auto store = PersistenceController::openStore(AppPaths::storeFile());
        ASSERT_NE(store, nullptr);
        const auto issue = await(ProjectListDataSourceImpl(store, FileUtility::shared()).getIssueDetails(issueId));
        ASSERT_TRUE(issue);
        // Reading the texts through the list-item model compares them as the app shows them.
        const IssueListItemModel shown(issue.value(), FileUtility::shared());
        EXPECT_EQ((IssueTexts{shown.titleText(), shown.commentText(), shown.assigneeText()}), typed);
        store->shutdown();
    }
}

TEST(AppKeptChanges, QuittingAsksWhenAChangeCanBeNeitherStoredNorKeptAndQuitsOnceItIsStored)
{
    if (runsInAProcessOfItsOwn())
        return;
    test::useAppStyle();
    test::LogCapture log;
    std::unique_ptr<test::StoreWriteLock> lock;
    TarnwickApp app;
    ASSERT_TRUE(app.showRootWindow());
    auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    test::setBusyTimeout(*AppContainer::shared().coreDataContext(), 100ms);
    const QString issueId = appIssue(QStringLiteral("Crack"));
    // Nothing can be kept on disk: a folder stands where the file would go.
    ASSERT_TRUE(QDir().mkpath(KeptChanges::appFile()));
    lock = std::make_unique<test::StoreWriteLock>(AppPaths::storeFile());
    // The save fails while the store is locked, and nothing can be kept on disk either, so the
    // change is pending only in memory.
    ASSERT_FALSE(await(AppContainer::shared().pendingIssueSaves()->save(issueId, {QStringLiteral("Crack in wall"), {}, {}})));

    auto *dialog = window->findChild<QObject *>(QStringLiteral("unsavedChangesDialog"));
    ASSERT_NE(dialog, nullptr);
    // Lists the texts of visible items named unsaved_change, that is, the lines the quit dialog
    // shows.
    const auto shownChanges = [window] {
        QStringList lines;
        for (QQuickItem *item : test::itemsUnder(window->contentItem())) {
            if (item->objectName() == QLatin1String("unsaved_change") && item->isVisible())
                lines.append(item->property("text").toString());
        }
        return lines;
    };
    // Clicks the centre of the first visible item with the given object name; false when there is
    // none.
    const auto click = [window](const char *name) {
        for (QQuickItem *item : test::itemsUnder(window->contentItem())) {
            if (item->objectName() == QLatin1String(name) && item->isVisible()) {
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
                return true;
            }
        }
        return false;
    };

    // Closing asks instead; Escape goes back to work.
    window->close();
    // The close is intercepted while a change is pending, so the window stays up and the dialog
    // opens.
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(shownChanges(), QStringList{QStringLiteral("• Crack in wall")});
    test::saveScreenshot(window, QStringLiteral("unsaved-changes"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(window->isVisible());

    // Asked again, the user waits: the app quits by itself once the store has the change.
    window->close();
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    ASSERT_TRUE(click("unsaved_changes_wait"));
    ASSERT_TRUE(window->findChild<QuitViewModel *>()->waiting());
    // Releasing the lock lets the pending change reach the store, after which the waiting quit
    // ends the app.
    lock.reset();
    // A 30-second guard exits with 2, so a hang fails the expectation instead of blocking the run;
    // 0 means the app quit by itself.
    QTimer::singleShot(30s, window, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QGuiApplication::exec(), 0) << "the app did not quit once the change was stored";
    EXPECT_FALSE(window->isVisible());
    const auto stored = await(AppContainer::shared().issueDetailsRepository()->getIssueDetails(issueId));
    EXPECT_EQ(stored.value().titleText(), QStringLiteral("Crack in wall"));
}

/**
 * For the processes this test starts while it lives: an offscreen platform of one screen of
 * `size`, all of it available. Its windows have a frame, 2 pixels all round.
 */
class OneScreen
{
public:
    // Writes a one-screen JSON config for Qt's offscreen platform and points QT_QPA_PLATFORM at
    // it; child processes started while this object lives inherit the variable.
    explicit OneScreen(QSize size)
    {
        const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("Screen")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("width"), size.width()},
                                 {QStringLiteral("height"), size.height()},
                                 {QStringLiteral("logicalDpi"), 96},
                                 {QStringLiteral("dpr"), 1}};
        const QString path = m_folder.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screen}}}).toJson());
        file.close();
        m_platform.emplace("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }

private:
    QTemporaryDir m_folder;
    // Members are destroyed in reverse order, so the platform variable is restored before the
    // folder holding its config file is removed.
    std::optional<test::ScopedEnvironment> m_platform;
};

// The environment variable that tells a rerun of a window test which step of windowLaunch to take.
constexpr const char *windowStepVariable = "PLUMBROOK_TEST_WINDOW_STEP";

/** As on a first launch: no window kept by an earlier test of this process. */
void forgetTheWindow()
{
    // Removes the stored window placement from the key-value file, so the next launch has no
    // earlier size or state to restore.
    ASSERT_TRUE(KeyValueStore(AppPaths::keyValueFile()).remove(QLatin1String(WindowPlacement::key)));
}

/** Launches the app again on this state, on `screen`, to take `step` of windowLaunch(). */
void launchAgain(QSize screen, const char *step)
{
    SCOPED_TRACE(step);
    // The screen config and the step variable are set only for the duration of this rerun, which
    // inherits both.
    const OneScreen platform(screen);
    const test::ScopedEnvironment stepVariable(windowStepVariable, step);
    EXPECT_EQ(test::rerunOnSameHome(), 0);
}

/**
 * One launch of the app in this process, shown as it opens, that checks and does what the step
 * says; then the window is closed, as a user leaves the app.
 */
void windowLaunch(const QByteArray &step)
{
    test::useAppStyle();
    TarnwickApp app;
    ASSERT_TRUE(app.showRootWindow());
    auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    // True when the whole frame, its border included, fits inside the screen's available area.
    const auto whole = [&] { return area.contains(window->frameGeometry()); };
    // Window states change asynchronously, so each check waits for the wanted state instead of
    // reading it once.
    const auto states = [&](Qt::WindowStates wanted) { return waitUntil([&] { return window->windowStates() == wanted; }); };

    if (step == "whole") {
        EXPECT_TRUE(waitUntil(whole)) << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        EXPECT_TRUE(states(Qt::WindowNoState));
    } else if (step == "leave at 900x700") {
        // The resize is the size this launch leaves behind, for the next launch to find.
        window->resize(900, 700);
    } else if (step == "find 900x700, leave maximized") {
        EXPECT_EQ(window->size(), QSize(900, 700)) << window->width() << "x" << window->height();
        EXPECT_EQ(window->windowStates(), Qt::WindowNoState);
        window->setWindowStates(Qt::WindowMaximized);
        EXPECT_TRUE(states(Qt::WindowMaximized));
    } else if (step == "find maximized") {
        EXPECT_TRUE(states(Qt::WindowMaximized));
        EXPECT_TRUE(waitUntil(whole));
    } else if (step == "leave at 1300x860") {
        window->resize(1300, 860);
        EXPECT_TRUE(waitUntil([&] { return window->size() == QSize(1300, 860); }));
    } else if (step == "leave maximized") {
        window->setWindowStates(Qt::WindowMaximized);
        EXPECT_TRUE(states(Qt::WindowMaximized));
    } else {
        FAIL() << "no such step: " << step.toStdString();
    }
    // Closing after the step lets the app end as a user quitting it, and exec returns once the
    // last window has closed.
    QTimer::singleShot(0, window, &QQuickWindow::close);
    QGuiApplication::exec();
}

// Three launches on one laptop-sized screen: leave the window at 900x700, find it at that size and
// leave it maximized, then find it maximized.
TEST(AppWindow, TheNextLaunchOpensTheWindowAtTheSizeAndStateItWasLeftIn)
{
    if (test::isRerun()) {
        windowLaunch(qgetenv(windowStepVariable));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(forgetTheWindow());
    const QSize laptop(1366, 900);
    launchAgain(laptop, "leave at 900x700");
    launchAgain(laptop, "find 900x700, leave maximized");
    launchAgain(laptop, "find maximized");
    // Left maximized again, it keeps the size it goes back to.
    const std::optional<WindowPlacement::Kept> kept = WindowPlacement::load(KeyValueStore(AppPaths::keyValueFile()));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size, QSize(900, 700));
    EXPECT_TRUE(kept->maximized);
}

// The first window on a phone-sized screen, and a window left on a larger screen since unplugged,
// maximized or not: each opens whole within the screen's available area, its frame included.
TEST(AppWindow, TheWindowOpensWholeWithinTheScreensAvailableArea)
{
    // A first window on a phone screen, a 1300x860 window too large for a 390x844 phone, and a
    // window maximized on a laptop must each open whole on the phone.
    if (test::isRerun()) {
        windowLaunch(qgetenv(windowStepVariable));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(forgetTheWindow());
    const QSize phone(390, 844);
    const QSize laptop(1366, 900);
    launchAgain(phone, "whole");
    launchAgain(laptop, "leave at 1300x860");
    launchAgain(phone, "whole");
    launchAgain(laptop, "leave maximized");
    launchAgain(phone, "find maximized");
}

/** A signal's name, for the traces. */
const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "another signal";
    }
}

/** Starts `process` with the quit signals doing what they do by default, whatever this process does with them. */
void defaultQuitSignalsIn(QProcess &process)
{
    // The modifier runs in the child before it executes the program; an ignored signal stays
    // ignored across exec, so each quit signal is reset to its default there.
    process.setChildProcessModifier([] {
        for (const int signal : QuitSignals::handled)
            ::signal(signal, SIG_DFL);
    });
}

TEST(AppQuit, ASignalToEndTheAppQuitsItAndReleasesTheStateFolder)
{
    // For each signal the app handles: start it, wait until its launch is complete and its
    // instance socket exists, send the signal, and expect a normal exit with code 0 and both the
    // socket and the lock file gone.
    for (const int signal : QuitSignals::handled) {
        SCOPED_TRACE(signalName(signal));
        QTemporaryDir home;
        QProcess app;
        defaultQuitSignalsIn(app);
        startApp(app, home.path());
        QByteArray output;
        const bool running = waitUntil([&] {
            output += app.readAll();
            return output.contains("Cleanup Complete") || app.state() == QProcess::NotRunning;
        }, 30s);
        // The marker alone is not enough: the app must still be running, not have ended on its
        // own.
        ASSERT_TRUE(running && app.state() == QProcess::Running) << output.toStdString();
        ASSERT_TRUE(QFile::exists(home.filePath(QLatin1String(SingleInstance::socketName))));

        ::kill(pid_t(app.processId()), signal);
        ASSERT_TRUE(app.waitForFinished(30000));
        output += app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(QFile::exists(home.filePath(QLatin1String(SingleInstance::socketName))));
        EXPECT_FALSE(QFile::exists(home.filePath(QLatin1String(SingleInstance::lockName))));
    }
}

/**
 * The app with its window, quitting on the signals as the app's main does, and an issue's title
 * typed a moment ago: its pause in typing does not end by itself. Tells the issue's id on its output.
 */
void runAppWithATypedTitle()
{
    QuitSignals quitSignals;
    // The handlers are installed before the app exists, so a signal that arrives during startup
    // also goes through them.
    ASSERT_TRUE(quitSignals.install());
    test::useAppStyle();
    TarnwickApp app;
    app.quitOn(quitSignals);
    ASSERT_TRUE(app.showRootWindow());
    const QString issueId = appIssue(QStringLiteral("Crack"));
    AppContainer &container = AppContainer::shared();
    // A manual clock never advances on its own, so the view model's pause in typing never ends,
    // and the typed title is not saved through that path.
    IssueDetailsViewModel issue(QString(), issueId, container.issueDetailsRepository(), std::make_shared<test::ManualClock>(),
                                container.notificationCenter(), container.pendingIssueSaves());
    ASSERT_TRUE(waitUntil([&issue] { return issue.title() == QLatin1String("Crack"); }));
    issue.setTitle(QStringLiteral("Crack in the north wall"));
    // The parent reads the issue id from this line; stdout is buffered when it is a pipe, so it is
    // flushed at once.
    std::printf("typed %s\n", qPrintable(issueId));
    std::fflush(stdout);
    // A guard exits with 2 after 30 s, so a signal that fails to quit the app shows as a failed
    // expectation.
    QTimer::singleShot(30s, QCoreApplication::instance(), [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QGuiApplication::exec(), 0) << "the app did not quit on the signal";
}

TEST(AppQuit, AnEditTypedAMomentBeforeASignalToEndTheAppIsStored)
{
    // The rerun runs the app with a typed title; the parent sends signals and then reads the
    // store.
    if (test::isRerun()) {
        runAppWithATypedTitle();
        return;
    }
    // Each signal alone, and the two a session's end (a logout) sends together.
    const QList<QList<int>> endings = {{SIGTERM}, {SIGINT}, {SIGHUP}, {SIGTERM, SIGHUP}};
    for (const QList<int> &sequence : endings) {
        SCOPED_TRACE(std::string(signalName(sequence.constFirst())) + (sequence.size() > 1 ? " and SIGHUP" : ""));
        QProcess app;
        defaultQuitSignalsIn(app);
        // The child is a rerun of this test on the same home, so it takes the
        // runAppWithATypedTitle branch above.
        test::startRerunOnSameHome(app);
        QByteArray output;
        ASSERT_TRUE(waitUntil([&] {
            output += app.readAll();
            return output.contains("typed ") || app.state() == QProcess::NotRunning;
        }, 60s));
        const qsizetype typed = output.indexOf("typed ");
        ASSERT_GE(typed, 0) << output.toStdString();
        // The id is read as the 36 characters following the 6 characters of "typed ".
        const QString issueId = QString::fromLatin1(output.mid(typed + 6, 36));

        for (const int signal : sequence)
            ::kill(pid_t(app.processId()), signal);
        ASSERT_TRUE(app.waitForFinished(30000));
        output += app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();

        // The next launch reads the title from the store.
        auto store = PersistenceController::openStore(AppPaths::storeFile());
        ASSERT_NE(store, nullptr);
        const auto stored = await(ProjectListDataSourceImpl(store, FileUtility::shared()).getIssueDetails(issueId));
        ASSERT_TRUE(stored) << output.toStdString();
        EXPECT_EQ(IssueListItemModel(stored.value(), FileUtility::shared()).titleText().toStdString(), "Crack in the north wall");
        store->shutdown();
        // The change must be in the store itself, and no copy of it may be kept for a later
        // launch.
        EXPECT_FALSE(KeptChanges(KeptChanges::appFile()).load().issues.contains(issueId)) << "nothing left for a later launch";
    }
}

/** Waits until `process` has said `text` on its output (merged into `output`), or has ended. */
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text, std::chrono::milliseconds timeout = 60s)
{
    // True only if the text appeared; a process that ends, or a timeout, without the text gives
    // false.
    return waitUntil([&] {
        output += process.readAll();
        return output.contains(text) || process.state() == QProcess::NotRunning;
    }, timeout) && output.contains(text);
}

/** Expects `process` to end within moments of `signal`, ended by it, as a process that does not catch it. */
void expectEndedAtOnceBy(QProcess &process, int signal, QByteArray &output)
{
    // Far more than a process takes to die, far less than a dialog stays up on its own.
    ASSERT_TRUE(process.waitForFinished(10000)) << "still running: " << output.toStdString();
    output += process.readAll();
    // A process ended by a signal it does not catch is reported as a crash exit, with the signal's
    // number as its exit code.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), signal) << output.toStdString();
}

/**
 * The app as its main runs it (the state claimed, quitting on the signals), with an issue's change
 * that can be neither stored nor kept on the disk: another program holds the store and a folder
 * stands in the kept file's place, or the disk is full (PLUMBROOK_TEST_DISK=full), where the user
 * then chooses to wait. Says "ready <issue id>" once the change was refused, and "dialog up" once
 * the quit's dialog shows.
 */
void runAppWithAChangeThatCannotBeKept()
{
    // The parent sets this variable per case to choose between the full-disk state and the
    // busy-store state.
    const bool fullDisk = qgetenv("PLUMBROOK_TEST_DISK") == "full";
    QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.install());
    SingleInstance instance(AppPaths::rootLocation());
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::Acquired);
    test::useAppStyle();
    std::unique_ptr<test::StoreWriteLock> lock;
    std::optional<test::FileSizeLimit> smallDisk;
    TarnwickApp app;
    app.quitOn(quitSignals);
    ASSERT_TRUE(app.showRootWindow());
    auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    ObjectStore &store = *AppContainer::shared().coreDataContext();
    test::setBusyTimeout(store, 100ms);
    const QString issueId = appIssue(QStringLiteral("Crack"));
    if (fullDisk) {
        test::setStoreFull(store, true);
        // A few KiB free: too few for the kept file with the change in it.
        smallDisk.emplace(4096);
    } else {
        ASSERT_TRUE(QDir().mkpath(KeptChanges::appFile()));
        lock = std::make_unique<test::StoreWriteLock>(AppPaths::storeFile());
    }
    // About 8000 characters make the change too large for the 4096-byte limit, so it cannot be
    // kept on the small disk either.
    const IssueTexts typed{QStringLiteral("Crack in wall ") + QString(8000, QLatin1Char('.')), {}, {}};
    ASSERT_FALSE(await(AppContainer::shared().pendingIssueSaves()->save(issueId, typed)));

    auto *quit = window->findChild<QuitViewModel *>();
    auto *dialog = window->findChild<QObject *>(QStringLiteral("unsavedChangesDialog"));
    ASSERT_TRUE(quit && dialog);
    // The timer polls every 20 ms for the quit dialog; on a full disk it first chooses to wait and
    // reports on a later tick, so "dialog up" is printed only once that choice is in place.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (!dialog->property("opened").toBool())
            return;
        if (fullDisk && !quit->waiting()) {
            quit->wait();
            return;
        }
        watch.stop();
        std::printf("dialog up\n");
        std::fflush(stdout);
    });
    watch.start(20ms);
    std::printf("ready %s\n", qPrintable(issueId));
    std::fflush(stdout);
    // A 60-second guard ends the loop if the parent never signals.
    QTimer::singleShot(60s, QCoreApplication::instance(), [] { QCoreApplication::exit(2); });
    QGuiApplication::exec();
    // The parent is expected to end this process with a signal, so exec returning at all is a
    // failure.
    ADD_FAILURE() << "the app ended by itself";
}

TEST(AppQuit, ASecondSignalEndsTheAppAtOnceWhileTheQuitAsksAboutChangesNotSaved)
{
    if (test::isRerun()) {
        runAppWithAChangeThatCannotBeKept();
        return;
    }
    struct Case
    {
        const char *name;
        const char *disk;
        int first;
        int second;
    };
    // One case repeats the same signal; the other sends two different ones while the user waits,
    // and either second signal must end the app at once.
    const Case cases[] = {
        {"the store busy, the kept file blocked", "busy", SIGTERM, SIGTERM},
        {"the disk full, the user waiting", "full", SIGHUP, SIGINT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment disk("PLUMBROOK_TEST_DISK", c.disk);
        QProcess app;
        defaultQuitSignalsIn(app);
        test::startRerunOnSameHome(app);
        QByteArray output;
        ASSERT_TRUE(waitForOutput(app, output, "ready ")) << output.toStdString();
        const QString issueId = QString::fromLatin1(output.mid(output.indexOf("ready ") + 6, 36));

        // The first asks, as Ctrl+Q does: the dialog names the change.
        ::kill(pid_t(app.processId()), c.first);
        ASSERT_TRUE(waitForOutput(app, output, "dialog up")) << output.toStdString();
        ::kill(pid_t(app.processId()), c.second);
        expectEndedAtOnceBy(app, c.second, output);

        // The state folder is free for the next launch, and the store holds what it held.
        SingleInstance next(AppPaths::rootLocation());
        // Claiming the state folder again shows that the killed app left nothing that holds it.
        EXPECT_EQ(next.claim(), SingleInstance::Claim::Acquired);
        auto store = PersistenceController::openStore(AppPaths::storeFile());
        ASSERT_NE(store, nullptr);
        const auto stored = await(ProjectListDataSourceImpl(store, FileUtility::shared()).getIssueDetails(issueId));
        ASSERT_TRUE(stored);
        // The title is still the one the issue was created with, so nothing of the refused change
        // reached the store.
        EXPECT_EQ(IssueListItemModel(stored.value(), FileUtility::shared()).titleText(), QStringLiteral("Crack"));
        store->shutdown();
        // The busy case leaves a folder where the kept file goes; it is removed so the next case,
        // on the same home, starts without it.
        QDir(KeptChanges::appFile()).removeRecursively();
    }
}

TEST(AppQuit, ASecondSignalEndsTheAppAtOnceWhileItsStartupFailureIsShown)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool: the failure is shown in a box only on a screen";
    // -displayfd: the server takes a display that is free, and tells its number once it is ready.
    QProcess screen;
    // -displayfd 1 makes Xvfb pick a free display and write its number to stdout once it is ready
    // to accept clients.
    screen.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    ASSERT_TRUE(waitUntil([&] {
        number += screen.readAllStandardOutput();
        return number.contains('\n') || screen.state() == QProcess::NotRunning;
    }, 30s));
    ASSERT_TRUE(number.contains('\n')) << screen.readAllStandardError().toStdString();
    // The display name is ":" followed by the number, without its trailing newline.
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    QTemporaryDir home;
    const QString store = home.filePath(QStringLiteral("Tarnwick.sqlite"));
    {
        QFile corrupt(store);
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray(4096, 'x'));
    }
    const QByteArray before = fileHash(store);
    QProcess app;
    defaultQuitSignalsIn(app);
    QProcessEnvironment environment = appEnvironment(home.path());
    // The xcb platform on the virtual display lets the app show its startup failure in a window.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(PLUMBROOK_APP_BINARY));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(app, output, "Unresolved error")) << output.toStdString();
    QProcess find;
    find.setProcessEnvironment(environment);
    // --sync makes xdotool wait until a visible window with that title exists, so the signals
    // below arrive while the box is shown.
    find.start(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("Plumbrook cannot start")});
    ASSERT_TRUE(find.waitForFinished(30000) && find.exitCode() == 0) << "the box did not show";

    ::kill(pid_t(app.processId()), SIGTERM);
    ::kill(pid_t(app.processId()), SIGINT);
    // SIGINT arrives second, so the app must be ended by it, at once, while the first signal's
    // handling is still under way.
    expectEndedAtOnceBy(app, SIGINT, output);
    EXPECT_EQ(fileHash(store), before);
    screen.terminate();
    screen.waitForFinished();
}

TEST(AppQuit, ASecondCopyContactingTheFirstEndsAtOnceOnCtrlC)
{
    // The first copy, hanging: it holds the state and its socket, and never answers.
    QTemporaryDir home;
    // Opening the lock file and taking an exclusive flock on it stands in for a first copy that
    // holds the state; O_CLOEXEC keeps the descriptor out of the child.
    const int lockFd = ::open(QFile::encodeName(home.filePath(QLatin1String(SingleInstance::lockName))).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    QLocalServer first;
    // The server listens under the instance's name but never answers, so the second copy waits on
    // it.
    ASSERT_TRUE(first.listen(SingleInstance::serverName(home.path()))) << first.errorString().toStdString();

    QProcess second;
    defaultQuitSignalsIn(second);
    startApp(second, home.path());
    // A pending connection on the server shows that the second copy has contacted the first.
    ASSERT_TRUE(waitUntil([&] { return first.hasPendingConnections() || second.state() == QProcess::NotRunning; }, 30s));
    // Still running means the second copy is waiting for an answer that never comes, the state in
    // which Ctrl+C must end it.
    ASSERT_EQ(second.state(), QProcess::Running) << second.readAll().toStdString();
    ::kill(pid_t(second.processId()), SIGINT);
    QByteArray output;
    expectEndedAtOnceBy(second, SIGINT, output);
    ::close(lockFd);
}

/** The state a run of the app on `home` leaves: killed once it has started, its log left beside the store, or quit. */
void endARunOn(const QString &home, bool killed)
{
    QProcess app;
    defaultQuitSignalsIn(app);
    startApp(app, home);
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += app.readAll();
        return output.contains("Cleanup Complete") || app.state() == QProcess::NotRunning;
    }, 30s));
    ASSERT_EQ(app.state(), QProcess::Running) << output.toStdString();
    ::kill(pid_t(app.processId()), killed ? SIGKILL : SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
    // SIGKILL leaves a non-empty write-ahead log beside the store, while the quit on SIGTERM does
    // not; the assertion checks that each run left the state it was meant to.
    ASSERT_EQ(QFileInfo(home + QStringLiteral("/Tarnwick.sqlite-wal")).size() > 0, killed);
}

TEST(AppLaunch, AStateTheAppMayNotWriteStopsTheAppSayingSoAndIsLeftAsItWas)
{
    // Root writes whatever the permissions say; the app runs without that power, as a user does.
    const bool root = ::geteuid() == 0;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (root && setpriv.isEmpty())
        GTEST_SKIP() << "needs setpriv(1) to run the app as root without the power to override permissions";
    const bool canMount = root && !QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty();
    // Dropping dac_override from the bounding set makes permissions apply to the app even when it
    // runs as root.
    const QStringList withoutOverride = {QStringLiteral("--bounding-set=-dac_override"), QStringLiteral(PLUMBROOK_APP_BINARY)};
    // A disk mounted read-only, where only the app's run sees it.
    const QStringList onAReadOnlyMount = {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                          QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral(R"sh(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2")sh"),
                                          QStringLiteral("sh")};

    enum class Made { FilesReadOnly, FolderAndFilesReadOnly, MountedReadOnly };
    struct Case
    {
        const char *name;
        bool killed;
        Made made;
        const char *message;
    };
    const Case cases[] = {
        {"the store's files, after a crash", true, Made::FilesReadOnly, "Unresolved error The store is read-only"},
        {"the store's files, after a quit", false, Made::FilesReadOnly, "Unresolved error The store is read-only"},
        {"the state folder and its files, after a crash", true, Made::FolderAndFilesReadOnly, "Plumbrook.lock cannot be made"},
        {"a disk mounted read-only, after a crash", true, Made::MountedReadOnly, "Plumbrook.lock cannot be made"},
    };
    // 0444 for files; folders also get execute, 0555, so they can still be entered and listed.
    const QFile::Permissions readOnlyFile = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions readOnlyFolder = readOnlyFile | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.made == Made::MountedReadOnly && !canMount) {
            std::printf("Skipped \"%s\": needs root and unshare(1) to mount a disk\n", c.name);
            continue;
        }
        QTemporaryDir home;
        endARunOn(home.path(), c.killed);
        // The folder's and files' original modes are recorded so they can be restored once the app
        // has run.
        const QFile::Permissions folderMode = QFileInfo(home.path()).permissions();
        QMap<QString, QFile::Permissions> fileModes;
        for (const QString &name : QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            fileModes.insert(name, QFileInfo(home.filePath(name)).permissions());
        if (c.made != Made::MountedReadOnly) {
            for (auto it = fileModes.cbegin(); it != fileModes.cend(); ++it) {
                // In the files-only cases just the store's files lose their write permission; in
                // the folder case every file does.
                if (c.made == Made::FolderAndFilesReadOnly || it.key().startsWith(QLatin1String("Tarnwick.sqlite"))) {
                    ASSERT_TRUE(QFile::setPermissions(home.filePath(it.key()), readOnlyFile)) << it.key().toStdString();
                }
            }
            if (c.made == Made::FolderAndFilesReadOnly) {
                ASSERT_TRUE(QFile::setPermissions(home.path(), readOnlyFolder));
            }
        }
        // What a run that takes the lock leaves in it, and the socket it listens on, are the lock's.
        const auto state = [&home] {
            QMap<QString, QByteArray> files = contents(home.path());
            files.remove(QLatin1String(SingleInstance::lockName));
            files.remove(QLatin1String(SingleInstance::socketName));
            return files;
        };
        const QMap<QString, QByteArray> before = state();

        bool ended = false;
        QString output;
        // The launcher depends on the case: the read-only mount needs unshare; as root, setpriv
        // removes the power to override permissions; otherwise the app runs directly.
        if (c.made == Made::MountedReadOnly)
            output = launchUntilEndedOrOpened(home.path(), &ended, QStringLiteral("unshare"),
                                              onAReadOnlyMount + QStringList{home.path(), QStringLiteral(PLUMBROOK_APP_BINARY)});
        else if (root)
            output = launchUntilEndedOrOpened(home.path(), &ended, setpriv, withoutOverride);
        else
            output = launchUntilEndedOrOpened(home.path(), &ended);

        // Modes are restored before the checks, since removing the temporary folder's files needs
        // write permission on the folder.
        QFile::setPermissions(home.path(), folderMode);
        for (auto it = fileModes.cbegin(); it != fileModes.cend(); ++it)
            QFile::setPermissions(home.filePath(it.key()), it.value());
        EXPECT_TRUE(ended) << "the app ran on a state it may not write: " << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(c.message))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Plumbrook's data is read-only"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("it was left as it was"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("NEW_LAUNCH"))) << "nothing ran over the state";
        EXPECT_EQ(state(), before);
    }
}

} // namespace
} // namespace plumbrook
