// The export/import view model's outcomes, and the screen: card layout, alerts, the overlay.
#include "BackupTestHome.h"
#include "TestSupport.h"
#include "TestZip.h"

#include "backup/ExportImportViewModel.h"
#include "foundation/files/FileUtility.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/paths/AppPaths.h"
#include "projects/list/ProjectListViewModel.h"

#include "../issues/QmlScene.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QQmlExtensionPlugin>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_BackupPlugin)

namespace plumbrook::test {
namespace {

/** Waits for the view model to finish and returns the toast it showed, then clears it. */
std::optional<AlertToastData> outcome(ExportImportViewModel &viewModel)
{
    EXPECT_TRUE(waitUntil([&] { return !viewModel.processing(); }, 30s));
    QCoreApplication::processEvents();
    auto toast = viewModel.toastMessage();
    viewModel.clearToast();
    return toast;
}

TEST(ExportImportViewModel, reportsEachOutcomeAndEndsProcessing)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    ExportImportViewModel exporter(std::shared_ptr<BackupService>(source.service()));
    QSignalSpy processing(&exporter, &ExportImportViewModel::processingChanged);

    exporter.generateBackup();
    EXPECT_TRUE(exporter.processing());
    auto toast = outcome(exporter);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Backup Generated"));
    EXPECT_EQ(toast->type, ToastStyle::Kind::Complete);
    EXPECT_EQ(toast->displayeMode, ToastStyle::DisplayMode::BannerPop);
    EXPECT_EQ(processing.count(), 2);
    const QUrl archive = exporter.backupFileUrl();
    EXPECT_EQ(archive, QUrl::fromLocalFile(source.locations().archivePath()));
    exporter.clearBackupFileUrl();
    EXPECT_TRUE(exporter.backupFileUrl().isEmpty());

    BackupTestHome target;
    target.fill(QStringLiteral("B"));
    ExportImportViewModel importer(std::shared_ptr<BackupService>(target.service()));
    QTemporaryDir work;
    const QString bad = work.path() + QStringLiteral("/bad.zip");
    writeTestZip(bad, {{"Documents/../evil", "x"}});

    struct Row
    {
        const char *what;
        QUrl picked;
        QString toast;
        QString reason;
        ToastStyle::Kind kind;
    };
    const std::vector<Row> rows = {
        {"bad archive", QUrl::fromLocalFile(bad), QStringLiteral("Unable to restore"),
         QStringLiteral("The archive holds unsafe names or files."), ToastStyle::Kind::Error},
        {"file gone", QUrl::fromLocalFile(work.path() + QStringLiteral("/gone.zip")), QStringLiteral("Unable to retrieve file info"),
         QString(), ToastStyle::Kind::Error},
        {"good archive", archive, QStringLiteral("Restore Successful"), QString(), ToastStyle::Kind::Complete},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        importer.importPickedFile(row.picked);
        EXPECT_TRUE(importer.processing());
        toast = outcome(importer);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, row.toast);
        EXPECT_EQ(toast->subTitle, row.reason);
        EXPECT_EQ(toast->type, row.kind);
    }
    EXPECT_EQ(target.projectTitles(), QStringList{QStringLiteral("Project A")});

    importer.importPickedFile(QUrl());
    EXPECT_FALSE(importer.processing());
    EXPECT_FALSE(importer.toastMessage());
}

TEST(ExportImportViewModel, onAFullDiskTheBackupAndTheImportSayTheDiskIsFullAndChangeNothing)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    std::shared_ptr<BackupService> service(home.service());
    const TaskResult<QString> earlier = service->generateBackup();
    ASSERT_TRUE(earlier);
    QTemporaryDir work;
    const QString picked = work.path() + QStringLiteral("/picked.zip");
    ASSERT_TRUE(QFile::copy(earlier.value(), picked));
    const QMap<QString, QByteArray> before = home.snapshot();
    const QByteArray earlierArchive = [&] {
        QFile file(earlier.value());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // Room for neither the archive nor a copy of the picked one.
    service->setFreeSpaceProbe([](const QString &) { return qint64(1000); });
    ExportImportViewModel viewModel(service);
    const QString full = QStringLiteral("The disk is full. Free some space and try again.");
    struct Row
    {
        const char *what;
        std::function<void()> start;
        QString title;
    };
    const std::vector<Row> rows = {
        {"export", [&] { viewModel.generateBackup(); }, QStringLiteral("Unable to backup")},
        {"import", [&] { viewModel.importPickedFile(QUrl::fromLocalFile(picked)); }, QStringLiteral("Unable to retrieve file info")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        row.start();
        const auto toast = outcome(viewModel);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, row.title);
        EXPECT_EQ(toast->subTitle, full);
        EXPECT_EQ(toast->type, ToastStyle::Kind::Error);
        EXPECT_TRUE(viewModel.backupFileUrl().isEmpty());
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
        QFile archive(earlier.value());
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_EQ(archive.readAll(), earlierArchive);
    }
}

TEST(ExportImportViewModel, aLockHeldByAnotherBackupAndALockFileTheFullDiskCannotTakeAreToldApart)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    std::shared_ptr<BackupService> service(home.service());
    const TaskResult<QString> earlier = service->generateBackup();
    ASSERT_TRUE(earlier);
    QTemporaryDir work;
    const QString picked = work.path() + QStringLiteral("/picked.zip");
    ASSERT_TRUE(QFile::copy(earlier.value(), picked));
    const QMap<QString, QByteArray> before = home.snapshot();
    // Nothing free: the lock's own file is the first thing either would write.
    service->setFreeSpaceProbe([](const QString &) { return qint64(0); });
    ExportImportViewModel viewModel(service);

    const QString full = QStringLiteral("The disk is full. Free some space and try again.");
    struct Row
    {
        const char *what;
        bool diskFull;
        QString backupReason;
        QString restoreReason;
    };
    const std::vector<Row> rows = {
        {"another backup holds the lock", false, QString(), QStringLiteral("Another backup or restore is running.")},
        {"no room for the lock's file", true, full, full},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<QLockFile> otherBackup;
        std::optional<FileSizeLimit> fullDisk;
        if (row.diskFull) {
            fullDisk.emplace(0);
        } else {
            otherBackup.emplace(home.locations().lockFile());
            ASSERT_TRUE(otherBackup->tryLock(0));
        }
        viewModel.generateBackup();
        const auto toast = outcome(viewModel);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, QStringLiteral("Unable to backup"));
        EXPECT_EQ(toast->subTitle, row.backupReason);
        const RestoreResult restored = service->restoreBackup(picked);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().reasonText(), row.restoreReason) << restored.error().detail.toStdString();
        fullDisk.reset();
        EXPECT_EQ(home.snapshot(), before);
        EXPECT_TRUE(home.temporaryLeftovers().isEmpty()) << home.temporaryLeftovers().join(u',').toStdString();
    }
}

TEST(ExportImportViewModel, withNothingOnTheDesktopToOpenItTheArchiveIsShownWhereItIs)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    ExportImportViewModel exporter(std::shared_ptr<BackupService>(source.service()));
    exporter.generateBackup();
    ASSERT_TRUE(outcome(exporter));
    const QString archive = source.locations().archivePath();

    // Offscreen has no handler for anything, as a desktop without a file manager.
    QSignalSpy cannotOpen(&exporter, &ExportImportViewModel::desktopCannotOpen);
    EXPECT_FALSE(exporter.showBackupInFolder());
    EXPECT_FALSE(exporter.openBackup());
    ASSERT_EQ(cannotOpen.count(), 2);
    EXPECT_EQ(cannotOpen.at(0), (QVariantList{QStringLiteral("Show in Folder"),
                                              QStringLiteral("No file manager is set up to show it. The backup is here:"),
                                              archive}));
    EXPECT_EQ(cannotOpen.at(1), (QVariantList{QStringLiteral("Open"),
                                              QStringLiteral("No app is set up to open zip archives. The backup is here:"),
                                              archive}));
}

TEST(ExportImportViewModel, theProjectListShowsTheRestoredProjectsAtOnce)
{
    AppPaths::ensureCreated();
    ProjectListViewModel list; // over the app's store, as the screen beneath settings
    ASSERT_TRUE(waitUntil([&] { return !list.processing(); }));
    EXPECT_TRUE(list.projectsData().isEmpty());

    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    const QString archive = source.service()->generateBackup().value();
    ExportImportViewModel viewModel; // the app's store and places
    viewModel.importPickedFile(QUrl::fromLocalFile(archive));
    const auto toast = outcome(viewModel);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Restore Successful"));
    ASSERT_TRUE(waitUntil([&] { return list.projectsData().size() == 1; }));
    EXPECT_EQ(list.projectsData().constFirst().title, QStringLiteral("Project A"));
}

class ExportImportScreen : public ::testing::Test
{
protected:
    QQuickItem *show(QmlScene &scene)
    {
        AppPaths::ensureCreated();
        return scene.load("import QtQuick\nimport Plumbrook.Backup\nExportImportView {}\n");
    }
};

TEST_F(ExportImportScreen, cardsStackOnAPhoneAndShareARowOnATablet)
{
    {
        QmlScene phone(390, 844);
        ASSERT_TRUE(show(phone));
        auto *import = phone.find(QStringLiteral("importCard"));
        auto *exportCard = phone.find(QStringLiteral("exportCard"));
        ASSERT_TRUE(import && exportCard);
        EXPECT_LT(import->mapToScene({0, 0}).y() + import->height(), exportCard->mapToScene({0, 0}).y() + 1);
        EXPECT_DOUBLE_EQ(import->mapToScene({0, 0}).x(), exportCard->mapToScene({0, 0}).x());
        EXPECT_DOUBLE_EQ(import->height(), 160);
        saveScreenshot(&phone.window, QStringLiteral("export-import-phone"));
    }
    QmlScene tablet(820, 1180);
    ASSERT_TRUE(show(tablet));
    auto *import = tablet.find(QStringLiteral("importCard"));
    auto *exportCard = tablet.find(QStringLiteral("exportCard"));
    ASSERT_TRUE(import && exportCard);
    EXPECT_DOUBLE_EQ(import->mapToScene({0, 0}).y(), exportCard->mapToScene({0, 0}).y());
    EXPECT_LT(import->mapToScene({0, 0}).x() + import->width(), exportCard->mapToScene({0, 0}).x());
    EXPECT_DOUBLE_EQ(import->width(), exportCard->width());
    saveScreenshot(&tablet.window, QStringLiteral("export-import-tablet"));
}

TEST_F(ExportImportScreen, cancelChangesNothingAndConfirmMakesABackupToShare)
{
    QmlScene scene(390, 844);
    QQuickItem *page = show(scene);
    ASSERT_TRUE(page);
    auto *viewModel = page->property("viewModel").value<ExportImportViewModel *>();
    ASSERT_TRUE(viewModel);
    QObject *exportAlert = page->findChild<QObject *>(QStringLiteral("exportAlert"));
    QObject *importAlert = page->findChild<QObject *>(QStringLiteral("importAlert"));
    ASSERT_TRUE(exportAlert && importAlert);

    for (const char *card : {"importCard", "exportCard"}) {
        SCOPED_TRACE(card);
        QObject *alert = QByteArray(card) == "importCard" ? importAlert : exportAlert;
        scene.click(QmlScene::centreOf(scene.find(QString::fromLatin1(card))));
        ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
        saveScreenshot(&scene.window, QStringLiteral("export-import-alert-") + QString::fromLatin1(card));
        auto *cancel = page->findChild<QQuickItem *>(alert->objectName() + QStringLiteral("_cancel"));
        ASSERT_TRUE(cancel);
        scene.click(QmlScene::centreOf(cancel));
        ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
        EXPECT_FALSE(viewModel->processing());
        EXPECT_FALSE(page->property("showSelectBackupFileDialog").toBool());
        EXPECT_FALSE(viewModel->toastMessage());
    }

    // The store is held busy, so the overlay stays until the taps through it are checked.
    auto storeHeld = std::make_shared<QSemaphore>();
    AppContainer::shared().coreDataContext()->perform([storeHeld](StoreConnection &) { storeHeld->acquire(); });
    bool released = false;
    const auto releaseStore = [&] {
        if (!std::exchange(released, true))
            storeHeld->release();
    };
    const auto releasedOnEveryPath = qScopeGuard(releaseStore);
    scene.click(QmlScene::centreOf(scene.find(QStringLiteral("exportCard"))));
    ASSERT_TRUE(waitUntil([&] { return exportAlert->property("opened").toBool(); }));
    scene.click(QmlScene::centreOf(page->findChild<QQuickItem *>(QStringLiteral("exportAlert_confirm"))));
    ASSERT_TRUE(waitUntil([&] { return viewModel->processing(); }));
    EXPECT_FALSE(scene.find(QStringLiteral("exportImportContent"))->isEnabled());
    saveScreenshot(&scene.window, QStringLiteral("export-import-processing"));
    scene.click(QmlScene::centreOf(scene.find(QStringLiteral("importCard"))));
    EXPECT_TRUE(test::settle(&scene.window));
    EXPECT_FALSE(importAlert->property("visible").toBool());
    releaseStore();

    ASSERT_TRUE(waitUntil([&] { return !viewModel->processing(); }, 30s));
    ASSERT_TRUE(viewModel->toastMessage());
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Backup Generated"));
    QObject *share = page->findChild<QObject *>(QStringLiteral("backupShareSheet"));
    ASSERT_TRUE(share);
    ASSERT_TRUE(waitUntil([&] { return share->property("opened").toBool(); }));
    saveScreenshot(&scene.window, QStringLiteral("export-import-share"));

    // "Save a Copy…" offers the archive's own name in the user's Documents, and says where it went.
    EXPECT_EQ(QFileInfo(viewModel->suggestedCopyUrl().toLocalFile()).fileName(), QStringLiteral("PlumbrookBackup.zip"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(QFileInfo(viewModel->suggestedCopyUrl().toLocalFile()).absolutePath(),
              QFileInfo(documents).isDir() ? documents : QDir::homePath());
    QTemporaryDir chosen;
    const QString copy = chosen.filePath(QStringLiteral("copy.zip"));
    viewModel->saveBackupCopy(QUrl::fromLocalFile(copy));
    ASSERT_TRUE(waitUntil([&] {
        return viewModel->toastMessage() && viewModel->toastMessage()->message.startsWith(QLatin1String("Saved to "));
    }));
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Saved to ") + FileUtility::displayPath(copy));
    EXPECT_TRUE(QFile::exists(copy));

    scene.click(QmlScene::centreOf(page->findChild<QQuickItem *>(QStringLiteral("shareDone"))));
    ASSERT_TRUE(waitUntil([&] { return viewModel->backupFileUrl().isEmpty(); }));

    // A second backup, confirmed with Enter (the alert's default button), opens the sheet again.
    scene.click(QmlScene::centreOf(scene.find(QStringLiteral("exportCard"))));
    ASSERT_TRUE(waitUntil([&] { return exportAlert->property("opened").toBool(); }));
    QTest::keyClick(&scene.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !viewModel->backupFileUrl().isEmpty(); }, 30s));
    EXPECT_TRUE(waitUntil([&] { return share->property("opened").toBool(); }));
}

TEST_F(ExportImportScreen, aRefusedRestoreShowsItsToast)
{
    QmlScene scene(820, 1180);
    QQuickItem *page = show(scene);
    ASSERT_TRUE(page);
    auto *viewModel = page->property("viewModel").value<ExportImportViewModel *>();
    QTemporaryDir work;
    const QString bad = work.path() + QStringLiteral("/bad.zip");
    writeTestZip(bad, {{"Documents/database/Tarnwick.sqlite", "not a store"}});
    viewModel->importPickedFile(QUrl::fromLocalFile(bad));
    ASSERT_TRUE(waitUntil([&] { return !viewModel->processing(); }, 30s));
    ASSERT_TRUE(viewModel->toastMessage());
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Unable to restore"));
    // The reason is on screen under the title.
    auto *reason = scene.find(QStringLiteral("toastSubTitle"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(waitUntil([&] { return reason->isVisible(); }));
    EXPECT_EQ(reason->property("text").toString(), QStringLiteral("The backup's store is damaged."));
    saveScreenshot(&scene.window, QStringLiteral("export-import-unable-to-restore"));
}

} // namespace
} // namespace plumbrook::test
