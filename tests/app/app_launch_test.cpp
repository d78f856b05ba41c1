#include "TestSupport.h"

#include "TarnwickApp.h"
#include "foundation/app/RootContentViewModel.h"
#include "platform/paths/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppQmlModules.h"

namespace plumbrook {
namespace {

using test::await;
using test::waitUntil;
using namespace std::chrono_literals;

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(AppLaunch, StartsShowsProjectsRunsCleanupAndClosesCleanly)
{
    test::useAppStyle();
    test::LogCapture log;
    {
        TarnwickApp app;
        EXPECT_TRUE(QDir(AppPaths::documents()).exists());
        EXPECT_TRUE(QFile::exists(AppPaths::storeFile()));
        EXPECT_EQ(log.count(QStringLiteral("NEW_LAUNCH device=") + AppDelegate::deviceName()), 1);

        ASSERT_TRUE(app.showRootWindow());
        auto *window = qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
        auto *viewModel = window->findChild<RootContentViewModel *>();
        ASSERT_TRUE(waitUntil([viewModel] { return viewModel->launchCleanup().has_value(); }));
        EXPECT_TRUE(await(*viewModel->launchCleanup()).isSuccess());
        EXPECT_TRUE(log.contains(QStringLiteral("Cleanup Complete - Statistics:")));

        // Closing the last window ends the event loop.
        QTimer::singleShot(0, window, &QQuickWindow::close);
        QGuiApplication::exec();
    }
    // The store was closed: its write-ahead log is folded back and removed.
    EXPECT_FALSE(QFile::exists(AppPaths::storeFile() + QStringLiteral("-wal")));
}

TEST(AppLaunch, AStoreThatCannotBeOpenedStopsTheAppAndIsLeftAsItWas)
{
    QTemporaryDir home;
    const QString store = home.path() + QStringLiteral("/Tarnwick.sqlite");
    {
        QFile corrupt(store);
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray(4096, 'x'));
    }
    const QByteArray before = fileHash(store);

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLUMBROOK_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(PLUMBROOK_APP_BINARY), {});
    ASSERT_TRUE(app.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(app.readAll());

    EXPECT_TRUE(app.exitStatus() == QProcess::CrashExit || app.exitCode() != 0);
    EXPECT_TRUE(output.contains(QStringLiteral("Unresolved error "))) << output.toStdString();
    EXPECT_EQ(fileHash(store), before);
    EXPECT_FALSE(QFile::exists(store + QStringLiteral("-wal")));
}

} // namespace
} // namespace plumbrook
