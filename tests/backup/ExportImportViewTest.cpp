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

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPointer>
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

// Imports the statically linked QML plugins, so the scenes below can import Plumbrook.Backup and
// the types it uses.
Q_IMPORT_QML_PLUGIN(Plumbrook_FoundationPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_BackupPlugin)

namespace plumbrook::test {
namespace {

/** Waits for the view model to finish and returns the toast it showed, then clears it. */
std::optional<AlertToastData> outcome(ExportImportViewModel &viewModel)
{
    // This is EXPECT rather than ASSERT, so a timeout is reported and the toast is still returned;
    // one round of event processing runs first, so that posted updates are delivered before the
    // toast is read.
    EXPECT_TRUE(waitUntil([&] { return !viewModel.processing(); }, 30s));
    QCoreApplication::processEvents();
    auto toast = viewModel.toastMessage();
    // Clearing the toast keeps the next call from reading this outcome again.
    viewModel.clearToast();
    return toast;
}

TEST(ExportImportViewModel, reportsEachOutcomeAndEndsProcessing)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    // service() returns a unique_ptr, which is moved into the shared_ptr the view model takes.
    ExportImportViewModel exporter(std::shared_ptr<BackupService>(source.service()));
    QSignalSpy processing(&exporter, &ExportImportViewModel::processingChanged);

    exporter.generateBackup();
    EXPECT_TRUE(exporter.processing());
    auto toast = outcome(exporter);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Backup Generated"));
    EXPECT_EQ(toast->type, ToastStyle::Kind::Complete);
    EXPECT_EQ(toast->displayeMode, ToastStyle::DisplayMode::BannerPop);
    // Two changes are expected: one when processing starts and one when it ends.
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
    // The entry name climbs out of Documents with "..", which a restore must refuse as unsafe.
    writeTestZip(bad, {{"Documents/../evil", "x"}});

    struct Row
    {
        const char *what;
        QUrl picked;
        QString toast;
        QString reason;
        ToastStyle::Kind kind;
    };
    // Both failing rows run before the good archive, and the archive from home A is then restored
    // over home B.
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
    // Only Project A remains, so the restore replaced B's project instead of adding to it.
    EXPECT_EQ(target.projectTitles(), QStringList{QStringLiteral("Project A")});

    // An empty URL, as from a dismissed picker, starts nothing and sets no toast.
    importer.importPickedFile(QUrl());
    EXPECT_FALSE(importer.processing());
    EXPECT_FALSE(importer.toastMessage());
}

TEST(ExportImportViewModel, onAFullDiskTheBackupAndTheImportSayTheDiskIsFullAndChangeNothing)
{
    BackupTestHome home;
    home.fill(QStringLiteral("A"));
    std::shared_ptr<BackupService> service(home.service());
    // The earlier backup is made before the free-space probe is lowered; it is copied outside the
    // home, so the import reads a file the home does not hold.
    const TaskResult<QString> earlier = service->generateBackup();
    ASSERT_TRUE(earlier);
    QTemporaryDir work;
    const QString picked = work.path() + QStringLiteral("/picked.zip");
    ASSERT_TRUE(QFile::copy(earlier.value(), picked));
    const QMap<QString, QByteArray> before = home.snapshot();
    // The lambda is invoked on the spot; an unreadable archive yields empty bytes, which the
    // comparison below would then catch.
    const QByteArray earlierArchive = [&] {
        QFile file(earlier.value());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // Room for neither the archive nor a copy of the picked one.
    service->setFreeSpaceProbe([](const QString &) { return qint64(1000); });
    // The view model shares the service whose probe now reports 1000 bytes, smaller than the
    // padded photograph alone.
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
        // After each failure the home's files, store and preferences must match the earlier
        // snapshot, tmp must hold nothing new, and the earlier archive must keep its bytes, so the
        // failed export did not overwrite it.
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
        {"another backup holds the lock", false, QStringLiteral("Another backup or restore is running."),
         QStringLiteral("Another backup or restore is running.")},
        {"no room for the lock's file", true, full, full},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Both optionals are scoped to the loop body, so a lock taken in one row is released
        // before the next row.
        std::optional<QLockFile> otherBackup;
        std::optional<FileSizeLimit> fullDisk;
        if (row.diskFull) {
            fullDisk.emplace(0);
        } else {
            otherBackup.emplace(home.locations().lockFile());
            // tryLock(0) returns at once; the test itself holds the home's lock file, as another
            // backup would.
            ASSERT_TRUE(otherBackup->tryLock(0));
        }
        viewModel.generateBackup();
        const auto toast = outcome(viewModel);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, QStringLiteral("Unable to backup"));
        EXPECT_EQ(toast->subTitle, row.backupReason);
        // The restore is called directly on the service, and its detail text is printed if the
        // reason does not match.
        const RestoreResult restored = service->restoreBackup(picked);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().reasonText(), row.restoreReason) << restored.error().detail.toStdString();
        // The limit is dropped before the checks, so reading the snapshot is not affected by it.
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
    // Both calls return false and each emits desktopCannotOpen with a title, a message and the
    // archive's path.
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
    // This test works on the app's own folders and store rather than a BackupTestHome, and it
    // expects that store to hold no projects at the start.
    AppPaths::ensureCreated();
    ProjectListViewModel list; // over the app's store, as the screen beneath settings
    ASSERT_TRUE(waitUntil([&] { return !list.processing(); }));
    EXPECT_TRUE(list.projectsData().isEmpty());

    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    const QString archive = source.service()->generateBackup().value();
    ExportImportViewModel viewModel; // the app's store and places
    // A default-constructed view model restores into the app's store, the same one the list
    // watches.
    viewModel.importPickedFile(QUrl::fromLocalFile(archive));
    const auto toast = outcome(viewModel);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Restore Successful"));
    // The list picks up the restored project without being rebuilt.
    ASSERT_TRUE(waitUntil([&] { return list.projectsData().size() == 1; }));
    EXPECT_EQ(list.projectsData().constFirst().title, QStringLiteral("Project A"));
}

class ExportImportScreen : public ::testing::Test
{
protected:
    QQuickItem *show(QmlScene &scene)
    {
        AppPaths::ensureCreated();
        // The app's folders are created first, since the page's own view model works on the app's
        // store and places.
        return scene.load("import QtQuick\nimport Plumbrook.Backup\nExportImportView {}\n");
    }

    /** Presses Tab until `item` has the keyboard as Tab gives it (and shows it); false after `most` presses. */
    static bool tabTo(QmlScene &scene, const QQuickItem *item, int most = 12)
    {
        // A focus that a click gives does not count: only focus that also shows visualFocus, as
        // Tab gives it, stops the loop.
        const auto reached = [item] { return item->hasActiveFocus() && item->property("visualFocus").toBool(); };
        // At most `most` presses (12 by default) are made, and the loop stops as soon as the item
        // is reached.
        for (int presses = 0; presses < most && !reached(); ++presses)
            QTest::keyClick(&scene.window, Qt::Key_Tab);
        return reached();
    }

    /** The focus ring on `button`, when it shows one. */
    static QQuickItem *ringOn(const QQuickItem *button)
    {
        // Only direct children are searched, and only a visible ring named focus_ring counts.
        const auto children = button->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == QLatin1String("focus_ring") && child->isVisible())
                return child;
        }
        return nullptr;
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
        // The import card's bottom must come before the export card's top, with one pixel of
        // slack, so edges that just touch still count as stacked.
        EXPECT_LT(import->mapToScene({0, 0}).y() + import->height(), exportCard->mapToScene({0, 0}).y() + 1);
        EXPECT_DOUBLE_EQ(import->mapToScene({0, 0}).x(), exportCard->mapToScene({0, 0}).x());
        // On the phone the import card's height is expected to be exactly 160.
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
    // On the tablet both cards share a row and have equal widths.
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
        // Each card is paired with the alert it opens.
        QObject *alert = QByteArray(card) == "importCard" ? importAlert : exportAlert;
        scene.click(QmlScene::centreOf(scene.find(QString::fromLatin1(card))));
        ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
        saveScreenshot(&scene.window, QStringLiteral("export-import-alert-") + QString::fromLatin1(card));
        // The cancel button is found by the alert's object name with "_cancel" appended.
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
    // The queued task waits on a semaphore that starts at zero, so store work posted after it, the
    // backup included, cannot finish until it is released.
    AppContainer::shared().coreDataContext()->perform([storeHeld](StoreConnection &) { storeHeld->acquire(); });
    bool released = false;
    const auto releaseStore = [&] {
        // std::exchange makes the release happen only once, whether it comes from the explicit
        // call or from the scope guard.
        if (!std::exchange(released, true))
            storeHeld->release();
    };
    // If an ASSERT returns early, the guard still releases the store, so the store's work is not
    // left blocked by this test.
    const auto releasedOnEveryPath = qScopeGuard(releaseStore);
    scene.click(QmlScene::centreOf(scene.find(QStringLiteral("exportCard"))));
    ASSERT_TRUE(waitUntil([&] { return exportAlert->property("opened").toBool(); }));
    scene.click(QmlScene::centreOf(page->findChild<QQuickItem *>(QStringLiteral("exportAlert_confirm"))));
    ASSERT_TRUE(waitUntil([&] { return viewModel->processing(); }));
    EXPECT_FALSE(scene.find(QStringLiteral("exportImportContent"))->isEnabled());
    saveScreenshot(&scene.window, QStringLiteral("export-import-processing"));
    // While processing, a tap on the import card must not open its alert.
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
    // The toast names the copy by FileUtility::displayPath, not by the raw path.
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Saved to ") + FileUtility::displayPath(copy));
    EXPECT_TRUE(QFile::exists(copy));
    // A copy the disk has no room for says where and why, and leaves nothing there.
    const QString refused = chosen.filePath(QStringLiteral("full.zip"));
    {
        // The limit lasts only for this block and is in place while the save runs; the refused
        // copy must leave no file behind.
        FileSizeLimit fullDisk(0);
        viewModel->saveBackupCopy(QUrl::fromLocalFile(refused));
        ASSERT_TRUE(waitUntil([&] {
            return viewModel->toastMessage() && viewModel->toastMessage()->message == QLatin1String("Unable to save");
        }));
    }
    EXPECT_EQ(viewModel->toastMessage()->subTitle, FileUtility::displayPath(refused) + QStringLiteral(": File too large"));
    EXPECT_FALSE(QFile::exists(refused));

    // Done clears the backup's URL, which the wait below uses as its sign that the sheet was
    // dismissed.
    scene.click(QmlScene::centreOf(page->findChild<QQuickItem *>(QStringLiteral("shareDone"))));
    ASSERT_TRUE(waitUntil([&] { return viewModel->backupFileUrl().isEmpty(); }));

    // A second backup, confirmed with Enter (the alert's default button), opens the sheet again.
    scene.click(QmlScene::centreOf(scene.find(QStringLiteral("exportCard"))));
    ASSERT_TRUE(waitUntil([&] { return exportAlert->property("opened").toBool(); }));
    // Return presses the alert's default button, which here confirms the backup.
    QTest::keyClick(&scene.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !viewModel->backupFileUrl().isEmpty(); }, 30s));
    EXPECT_TRUE(waitUntil([&] { return share->property("opened").toBool(); }));

    // Its Done, reached with Tab, shows it and is pressed by Return.
    QQuickItem *done = page->findChild<QQuickItem *>(QStringLiteral("shareDone"));
    ASSERT_TRUE(done);
    // Tab must reach Done in at most 12 presses, and its focus ring must then show.
    ASSERT_TRUE(tabTo(scene, done));
    EXPECT_TRUE(waitUntil([&] { return ringOn(done) != nullptr; }));
    saveScreenshot(&scene.window, QStringLiteral("export-import-share-done-focused"));
    QTest::keyClick(&scene.window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return viewModel->backupFileUrl().isEmpty() && !share->property("visible").toBool(); }));
}

// The archive picker, opened from the keyboard on a phone's, a tablet's and a laptop's window:
// it stands inside the window with its buttons in view; its name starts empty each time, so a
// name typed is the name taken; choosing a file by its completion takes the list away with it.
TEST_F(ExportImportScreen, theArchivePickerFitsTheWindowStartsEmptyAndTakesItsCompletionsAway)
{
    QTemporaryDir folder;
    for (const char *name : {"random.zip", "notzip.zip"}) {
        // Not archives: a restore refuses them, which is all this needs.
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
    }
    // The same flow runs at phone, tablet and laptop window sizes.
    for (const QSize size : {QSize(390, 844), QSize(820, 1180), QSize(1366, 900)}) {
        SCOPED_TRACE(size.width());
        QmlScene scene(size.width(), size.height());
        QQuickItem *page = show(scene);
        ASSERT_TRUE(page);
        auto *viewModel = page->property("viewModel").value<ExportImportViewModel *>();
        QObject *importAlert = page->findChild<QObject *>(QStringLiteral("importAlert"));
        QQuickItem *importCard = scene.find(QStringLiteral("importCard"));
        ASSERT_TRUE(importAlert && importCard);

        // The card is reached by Tab and pressed with Return, and a second Return presses the
        // alert's Proceed; the shown file dialog is returned, or null if none shows.
        const auto openPicker = [&]() -> QFileDialog * {
            // The window has the keyboard, as a desktop gives it back once a dialog closes.
            scene.window.requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&scene.window));
            EXPECT_TRUE(tabTo(scene, importCard));
            EXPECT_TRUE(waitUntil([&] { return ringOn(importCard) != nullptr; }));
            QTest::keyClick(&scene.window, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return importAlert->property("opened").toBool(); }));
            QTest::keyClick(&scene.window, Qt::Key_Return); // "Proceed"
            return test::shownFileDialog();
        };
        const auto typeName = [](QFileDialog *dialog, const QString &text) {
            // Each character is converted with toLatin1, so only Latin-1 text can be typed this
            // way.
            for (const QChar character : text) {
                // Keys go to the completion list while it is up; it hands them on to the field.
                QWidget *target = QApplication::activePopupWidget();
                QTest::keyClick(target ? target : dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")),
                                character.toLatin1());
            }
        };

        // A QPointer becomes null if the dialog is deleted after closing, which the waits below
        // allow for with !dialog.
        QPointer<QFileDialog> dialog = openPicker();
        ASSERT_TRUE(dialog);
        test::expectDialogWithin(dialog, scene.window.geometry());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text().toStdString(), "");
        // The folder holds only the two non-archive files written above.
        dialog->setDirectory(folder.path());
        // The folder is read in the background: the completions come once it is listed.
        auto *files = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_TRUE(files);
        // The list view must show both files before typing starts, or no completion would be
        // offered.
        ASSERT_TRUE(waitUntil([&] { return files->model()->rowCount(files->rootIndex()) == 2; }));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        typeName(dialog, QStringLiteral("rand"));
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; })) << "it offers random.zip";
        typeName(dialog, QStringLiteral("om.zip"));
        // Return goes to the completion list if it is up, otherwise to the name field; either way
        // it must close the dialog and pick random.zip.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : name, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        test::deliverQueuedEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the completion list went with the dialog";
        // The picked file is not an archive, so the restore that follows is refused.
        ASSERT_TRUE(waitUntil([&] { return viewModel->toastMessage().has_value() && !viewModel->processing(); }, 30s));
        EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Unable to restore"));
        viewModel->clearToast();

        // The next time, the name typed is all the name there is.
        dialog = openPicker();
        ASSERT_TRUE(dialog);
        name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ(name->text().toStdString(), "");
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        typeName(dialog, QStringLiteral("notzip.zip"));
        EXPECT_EQ(name->text().toStdString(), "notzip.zip");
        saveScreenshot(&scene.window, QStringLiteral("export-import-picker-%1").arg(size.width()));
        // Rejecting the dialog must start nothing and leave no completion list open.
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        test::deliverQueuedEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(viewModel->processing());
    }
}

TEST_F(ExportImportScreen, aRefusedRestoreShowsItsToast)
{
    QmlScene scene(820, 1180);
    QQuickItem *page = show(scene);
    ASSERT_TRUE(page);
    auto *viewModel = page->property("viewModel").value<ExportImportViewModel *>();
    QTemporaryDir work;
    const QString bad = work.path() + QStringLiteral("/bad.zip");
    // The archive holds only a file at the store's place whose content is not a store, so the
    // restore refuses it as a damaged store.
    writeTestZip(bad, {{"Documents/database/Tarnwick.sqlite", "not a store"}});
    viewModel->importPickedFile(QUrl::fromLocalFile(bad));
    ASSERT_TRUE(waitUntil([&] { return !viewModel->processing(); }, 30s));
    ASSERT_TRUE(viewModel->toastMessage());
    EXPECT_EQ(viewModel->toastMessage()->message, QStringLiteral("Unable to restore"));
    // The reason is on screen under the title.
    auto *reason = scene.find(QStringLiteral("toastSubTitle"));
    ASSERT_TRUE(reason);
    // The toast's subtitle item must become visible and show the reason text.
    EXPECT_TRUE(waitUntil([&] { return reason->isVisible(); }));
    EXPECT_EQ(reason->property("text").toString(), QStringLiteral("The backup's store is damaged."));
    saveScreenshot(&scene.window, QStringLiteral("export-import-unable-to-restore"));
}

} // namespace
} // namespace plumbrook::test
