// Export from one home and import through the export/import view model into the app's new, empty
// state: every setting the report uses comes back and the screens show it, and an archive of more
// files than a zip without zip64 can count passes another tool's test and comes back whole.
#include "BackupTestHome.h"
#include "TestSupport.h"

#include "backup/ExportImportViewModel.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/Preference.h"
#include "foundation/store/ProjectListDataSource.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/ImageEditorViewModel.h"
#include "platform/paths/AppPaths.h"
#include "projects/details/ReportAssembly.h"
#include "report/ReportPreviewViewModel.h"
#include "report/record/ReportTemplates.h"
#include "settings/AppImages.h"
#include "settings/SettingViewModel.h"

#include <LimneryView.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

using limnery::quick::LimneryView;

// Reads a whole file; a missing or unreadable file gives an empty array, so two missing files
// compare equal.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** The archive of a backup made through the view model. */
QString exportThroughTheScreen(BackupTestHome &source)
{
    // The view model is built over the source home's backup service, not the app's shared one, so
    // the archive holds that home's rows, files and settings.
    ExportImportViewModel exporter(std::shared_ptr<BackupService>(source.service()));
    exporter.generateBackup();
    // Generation runs in the background; the 120-second wait ends once processing clears, and the
    // toast text below tells a finished backup from a failed one.
    EXPECT_TRUE(waitUntil([&] { return !exporter.processing(); }, 120s));
    EXPECT_TRUE(exporter.toastMessage() && exporter.toastMessage()->message == QStringLiteral("Backup Generated"));
    return exporter.backupFileUrl().toLocalFile();
}

/** Picked on the screen of the app's own state; the toast it ends with. */
std::optional<AlertToastData> importThroughTheScreen(const QString &archive)
{
    // Default-built, this view model works on the app's own state, so the restore lands where
    // AppContainer and any open settings screen read.
    ExportImportViewModel importer;
    importer.importPickedFile(QUrl::fromLocalFile(archive));
    EXPECT_TRUE(waitUntil([&] { return !importer.processing(); }, 300s));
    // Lets queued events run before the toast is read, so screens already open can take in the
    // restored settings.
    QCoreApplication::processEvents();
    return importer.toastMessage();
}

/** The settings screen over a home's own settings and Documents, as the app makes it. */
struct SettingsScreen
{
    explicit SettingsScreen(BackupTestHome &home)
        : files(home.locations().documents, home.locations().temporary)
        , screen(std::make_shared<SettingRepositoryImpl>(std::make_shared<LocalStorageImpl>(home.preferences())), home.preferences(),
                 files, &reportTemplateBaseNames)
    {
    }

    // indexOf gives -1 for a name the list lacks, and that -1 is passed on as the index.
    void chooseTemplate(const QString &shown) { screen.setSelectedReportTemplateIndex(int(screen.reportTemplates().indexOf(shown))); }

    // Declared before screen, so it is built first and the view model gets a constructed
    // FileUtility.
    FileUtility files;
    SettingViewModel screen;
};

/** The annotation editor over a home's own settings, its canvas shown. */
struct Editor
{
    explicit Editor(BackupTestHome &home)
        : files(home.locations().documents, home.locations().temporary)
        , editor(home.preferences(), files)
    {
        editor.setCanvas(&canvas);
    }

    FileUtility files;
    // Declared before editor, so it is built before the editor and outlives it when the struct is
    // destroyed.
    LimneryView canvas;
    ImageEditorViewModel editor;
};

// A 40 by 20 solid image; a different colour gives different bytes, so logo and signature files
// can be told apart after the restore.
QImage picture(Qt::GlobalColor color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

/** Every setting made to differ from the defaults as a user does it: on the settings screen and in the editor. */
void chooseEverySetting(BackupTestHome &home)
{
    SettingsScreen settings(home);
    SettingViewModel &screen = settings.screen;
    screen.setProjectGroupBy(QStringLiteral("Week"));
    screen.setProjectSoryBy(QStringLiteral("Project Date"));
    screen.saveCompanyName(QStringLiteral("Harbour Surveys"));
    screen.saveAuditorName(QStringLiteral("Ada Lovell"));
    screen.saveWord(SettingViewModel::Word::Issue, QStringLiteral("Snag"));
    screen.saveWord(SettingViewModel::Word::Issues, QStringLiteral("Snags"));
    screen.saveWord(SettingViewModel::Word::Identified, QStringLiteral("found"));
    screen.saveWord(SettingViewModel::Word::AssignedToLabel, QStringLiteral("Owner"));
    screen.saveWord(SettingViewModel::Word::PreparedForLabel, QStringLiteral("Made for"));
    screen.setOutputImageSize(300);
    settings.chooseTemplate(QStringLiteral("Compact"));
    // The spy is attached before either save, so neither completion signal is missed.
    QSignalSpy written(&screen, &SettingViewModel::imageWriteFinished);
    screen.saveImage(AppImage::companyLogo, picture(Qt::darkBlue));
    screen.saveImage(AppImage::signature, picture(Qt::black));
    // Image writes finish asynchronously; two signals mean both files are on disk before the
    // editor step and the export.
    ASSERT_TRUE(waitUntil([&] { return written.count() == 2; }));
    // The first argument of each signal reports whether that write succeeded; both must be true.
    EXPECT_EQ(written.at(0).at(0).toBool() && written.at(1).at(0).toBool(), true);

    Editor editor(home);
    editor.editor.cycleStrokeWidth();
    editor.editor.cycleStrokeWidth(); // 7
    editor.editor.colorPicked(3, QLatin1String(ImageEditorViewModel::strokeColorKey)); // orange
    editor.editor.colorPicked(7, QLatin1String(ImageEditorViewModel::fillColorKey));   // purple
}

// Settings are chosen on a separate home and then imported into the app's own state, so each value
// below can only have come through the archive.
TEST(BackupRoundTrip, aNewStateGetsEverySettingAndItsReportHasThem)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    chooseEverySetting(source);
    const QString archive = exportThroughTheScreen(source);

    // Creates the app's own folders, which the import writes into.
    AppPaths::ensureCreated();
    const auto toast = importThroughTheScreen(archive);
    ASSERT_TRUE(toast);
    // On failure, the toast's subtitle is printed to explain it.
    ASSERT_EQ(toast->message, QStringLiteral("Restore Successful")) << toast->subTitle.toStdString();

    // The report record of the restored project, as the project screen builds it.
    const auto projects = await(AppContainer::shared().projectListDataSource()->fetchProjectRecords());
    ASSERT_TRUE(projects);
    // The filled home has one project, so the restore must bring back exactly one.
    ASSERT_EQ(projects.value().size(), 1);
    const std::optional<AppSettings> settings = AppContainer::shared().settingsRepository()->getAppSettings();
    ASSERT_TRUE(settings);
    // Built the way the project screen builds it, from the restored project, the restored settings
    // and the shared FileUtility.
    const ReportDataModel report = assembleReportData(projects.value().constFirst(), *settings, FileUtility::shared());
    EXPECT_EQ(report.companyName, QStringLiteral("Harbour Surveys"));
    EXPECT_EQ(report.auditorName, QStringLiteral("Ada Lovell"));
    EXPECT_EQ(report.preparedForLabel, QStringLiteral("Made for"));
    EXPECT_EQ(report.assignedToLabel, QStringLiteral("Owner"));
    // The summary joins the count, the issue word and the identified word; with a count of 1 the
    // singular word "Snag" is used, not "Snags".
    EXPECT_EQ(report.issueSummary, QStringLiteral("1 Snag found"));
    EXPECT_EQ(report.imageSize, 300);
    ASSERT_TRUE(report.companyLogo && report.userSignature);
    const QString sourceImages = source.locations().documents + QStringLiteral("/appImages/");
    // The restored logo must match the source home's file byte for byte, not just exist.
    EXPECT_EQ(readAll(report.companyLogo->toLocalFile()), readAll(sourceImages + QStringLiteral("company_logo.png")));
    EXPECT_EQ(readAll(report.userSignature->toLocalFile()), readAll(sourceImages + QStringLiteral("user_signature.png")));
    const QByteArray json = report::encode(report);
    // The encoded JSON must carry the restored name too, not only the in-memory record.
    EXPECT_TRUE(json.contains("\"companyName\":\"Harbour Surveys\"")) << json.toStdString();
    // The template the report preview loads, and the editor's last pen.
    ReportPreviewViewModel preview(AppContainer::shared().preference(), FileUtility::shared());
    // The template was chosen by its shown name "Compact"; the preview loads it by the file name
    // "compact".
    EXPECT_EQ(preview.templateFilename(), QStringLiteral("compact"));
    LimneryView canvas;
    ImageEditorViewModel editor(KeyValueStore::standard(), FileUtility::shared());
    editor.setCanvas(&canvas);
    // Two cycles from the default in the source editor gave 7; a new editor must open at that
    // width once it gets its canvas.
    EXPECT_EQ(canvas.strokeWidth(), 7);
    EXPECT_EQ(canvas.strokeColor(), QColor(255, 128, 0));
    EXPECT_EQ(canvas.fillColor(), QColor(128, 0, 128));
    // And in the file, for the next launch.
    EXPECT_EQ(KeyValueStore(AppPaths::keyValueFile()).stringValue(StorageKeys::reportTemplateName), QStringLiteral("compact"));
}

// The settings screen is opened before the import and must show the restored values without being
// rebuilt.
TEST(BackupRoundTrip, theOpenSettingsScreenShowsTheRestoredSettings)
{
    // Needed before the preferences are cleared and the import writes into the app's folders.
    AppPaths::ensureCreated();
    // The app's settings as a first start finds them, whatever an earlier case of this process restored.
    KeyValueStore &preferences = KeyValueStore::standard();
    // The key list is copied first because the loop removes from the store it came from.
    const QStringList keys = preferences.keys();
    for (const QString &key : keys)
        preferences.remove(key);
    SettingViewModel screen; // the settings page under the export/import page
    // Proves the screen starts from an empty state, so a company name seen later must come from
    // the restore.
    ASSERT_FALSE(screen.hasCompanyName());
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    chooseEverySetting(source);
    const auto toast = importThroughTheScreen(exportThroughTheScreen(source));
    ASSERT_TRUE(toast && toast->message == QStringLiteral("Restore Successful"));

    // The open screen updates asynchronously, so the test waits for the company name before
    // checking the others.
    ASSERT_TRUE(waitUntil([&] { return screen.companyName() == QStringLiteral("Harbour Surveys"); }));
    EXPECT_EQ(screen.issueWord(), QStringLiteral("Snag"));
    EXPECT_EQ(screen.projectGroupBy(), QStringLiteral("Week"));
    EXPECT_EQ(screen.outputImageSize(), 300);
    EXPECT_EQ(screen.selectedReportTemplate(), QStringLiteral("Compact"));
    // The text joins company name, auditor name and a logo marker on separate lines.
    EXPECT_EQ(screen.companyDetails(), QStringLiteral("Harbour Surveys\nAda Lovell\n[Company Logo]"));
    // New "v" items, so the pictures are loaded again.
    ASSERT_TRUE(screen.companyLogoUrl() && screen.signatureImagePath());
    // Only the logo URL is checked for the "v" item; the signature is checked by reading its
    // bytes.
    EXPECT_TRUE(QUrlQuery(*screen.companyLogoUrl()).hasQueryItem(QStringLiteral("v")));
    EXPECT_EQ(readAll(screen.signatureImagePath()->toLocalFile()),
              readAll(source.locations().documents + QStringLiteral("/appImages/user_signature.png")));
    // A change made on the screen now keeps what was restored.
    screen.saveAuditorName(QStringLiteral("Grace Hopkins"));
    // Saving one field from the open screen must not write back the values it held before the
    // restore; company name and issue word must still be the restored ones.
    const auto stored = AppContainer::shared().settingsRepository()->getAppSettings();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->companyInfo.companyName, QStringLiteral("Harbour Surveys"));
    EXPECT_EQ(stored->identifiers.issue, QStringLiteral("Snag"));
}

// 1'000'000'000'000 is larger than 2'147'483'647, the largest 32-bit int, so any cut to int would
// change the value.
TEST(BackupRoundTrip, aPictureSizeBeyondAnIntIsShownAsTheReportUsesIt)
{
    AppPaths::ensureCreated();
    // Open before the import, like the page under the export/import page.
    SettingViewModel open; // the settings page under the export/import page
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    const qint64 huge = 1'000'000'000'000;
    {
        // Written straight into the source home's stored settings through the repository; the
        // scope ends before the export.
        SettingRepositoryImpl repository(std::make_shared<LocalStorageImpl>(source.preferences()));
        // With nothing stored yet, a default AppSettings is changed instead.
        AppSettings settings = repository.getAppSettings().value_or(AppSettings());
        settings.report.imageSize = huge;
        ASSERT_TRUE(repository.saveAppSettings(settings));
    }
    const auto toast = importThroughTheScreen(exportThroughTheScreen(source));
    ASSERT_TRUE(toast && toast->message == QStringLiteral("Restore Successful"));

    const auto projects = await(AppContainer::shared().projectListDataSource()->fetchProjectRecords());
    ASSERT_TRUE(projects);
    ASSERT_FALSE(projects.value().isEmpty());
    const std::optional<AppSettings> settings = AppContainer::shared().settingsRepository()->getAppSettings();
    ASSERT_TRUE(settings);
    const ReportDataModel report = assembleReportData(projects.value().constFirst(), *settings, FileUtility::shared());
    EXPECT_EQ(report.imageSize, huge);
    // The page that was open, and one opened now.
    EXPECT_TRUE(waitUntil([&] { return open.outputImageSize() == report.imageSize; })) << open.outputImageSize();
    // A page built after the restore must read the same value at once.
    SettingViewModel opened;
    EXPECT_EQ(opened.outputImageSize(), report.imageSize);
}

TEST(BackupRoundTrip, theBackupCarriesEveryKeyTheUserSets)
{
    // Each key the editor writes must be among the user choices the backup carries.
    for (const char *key : {ImageEditorViewModel::strokeColorKey, ImageEditorViewModel::fillColorKey, ImageEditorViewModel::strokeWidthKey}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(StorageKeys::userChoices().contains(QLatin1String(key)));
    }
}

TEST(BackupRoundTrip, everyCarriedKeyComesBackInEveryKindTheAppHasWrittenForIt)
{
    // Wraps a change to the settings screen into a writer that builds the screen over a given home
    // first.
    const auto onTheScreen = [](std::function<void(SettingsScreen &)> change) {
        return [change](BackupTestHome &home) {
            SettingsScreen settings(home);
            change(settings);
        };
    };
    // Same as onTheScreen, for changes made through the annotation editor.
    const auto inTheEditor = [](std::function<void(ImageEditorViewModel &)> change) {
        return [change](BackupTestHome &home) {
            Editor editor(home);
            change(editor.editor);
        };
    };
    // One case per stored key and value kind: a label for the trace, the key checked, and how the
    // value is written into a home.
    struct Row
    {
        const char *what;
        QString key;
        std::function<void(BackupTestHome &)> write;
    };
    const std::vector<Row> rows = {
        {"the settings record, as data", StorageKeys::appSettings,
         onTheScreen([](SettingsScreen &settings) { settings.screen.saveCompanyName(QStringLiteral("Harbour Surveys")); })},
        {"the report template, as text", StorageKeys::reportTemplateName,
         onTheScreen([](SettingsScreen &settings) { settings.chooseTemplate(QStringLiteral("Compact")); })},
        {"the stroke colour, as text", StorageKeys::strokeColor,
         inTheEditor([](ImageEditorViewModel &editor) { editor.colorPicked(3, QLatin1String(ImageEditorViewModel::strokeColorKey)); })},
        {"the fill colour, as text", StorageKeys::fillColor,
         inTheEditor([](ImageEditorViewModel &editor) { editor.colorPicked(7, QLatin1String(ImageEditorViewModel::fillColorKey)); })},
        {"the stroke width, as a number", StorageKeys::strokeWidth, inTheEditor([](ImageEditorViewModel &editor) {
             editor.cycleStrokeWidth();
             editor.cycleStrokeWidth();
         })},
        // As the editor wrote it before it kept numbers.
        {"the stroke width, as the text of an earlier version", StorageKeys::strokeWidth,
         [](BackupTestHome &home) {
             // Stores the third stroke width as text, not as a number, so the restore must keep it
             // as text.
             home.preferences().set(StorageKeys::strokeWidth, QString::number(ImageEditorViewModel::strokeWidths().at(2)));
         }},
    };
    QStringList covered;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        BackupTestHome source;
        source.fill(QStringLiteral("A"));
        row.write(source);
        // Kept with its kind, so the checks after the restore catch a value that comes back as the
        // wrong kind.
        const std::optional<KeyValueStore::Value> written = source.preferences().object(row.key);
        ASSERT_TRUE(written);
        const TaskResult<QString> archive = source.service()->generateBackup();
        ASSERT_TRUE(archive);

        // Filled with "B" so the restore has to replace values already there, not just fill empty
        // keys.
        BackupTestHome target;
        target.fill(QStringLiteral("B"));
        // The services are called directly, without the view model, to check each key on its own.
        const RestoreResult restored = target.service()->restoreBackup(archive.value());
        ASSERT_TRUE(restored) << restored.error().detail.toStdString();
        // Of the same kind, in the live settings and in their file.
        EXPECT_EQ(target.preferences().object(row.key), written);
        // A new store read from the preferences file shows the value was saved to disk, not only
        // held in memory.
        EXPECT_EQ(KeyValueStore(target.locations().preferencesFile).object(row.key), written);
        // A key may be covered by more than one row, as strokeWidth is.
        covered.append(row.key);
    }
    // A key the backup comes to carry needs its rows here.
    for (const QString &key : StorageKeys::userChoices())
        EXPECT_TRUE(covered.contains(key)) << key.toStdString();
}

// More than 65535 entries, the most a zip end record can count without zip64, so the archive must
// carry zip64 records.
TEST(BackupRoundTrip, moreFilesThanAZipCanCountWithoutZip64PassUnzipAndComeBackWhole)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    // 65600 is 65 more than 65535.
    constexpr int extraFiles = 65600;
    const QString images = source.locations().documents + QStringLiteral("/images/");
    for (int i = 0; i < extraFiles; ++i) {
        // Names are padded to five digits, e.g. 42 gives n00042.jpeg, so the largest, 65599, fits
        // the same width.
        QFile file(images + QStringLiteral("n%1.jpeg").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file's content holds its own index, so a file swapped or cut short during the
        // restore is caught.
        file.write(QByteArray("note ") + QByteArray::number(i));
    }
    const QString archive = exportThroughTheScreen(source);
    ASSERT_FALSE(archive.isEmpty());

    // The count needs the zip64 end record: its locator sits just before the end record.
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // With no archive comment, the end record is the last 22 bytes and the 20-byte zip64 locator
    // sits right before it.
    ASSERT_TRUE(file.seek(file.size() - 22 - 20));
    // The zip64 end-of-central-directory locator signature.
    EXPECT_EQ(file.read(4), QByteArray("PK\x06\x07", 4));
    file.close();
    QProcess unzip;
    // -t tests every entry and -qq silences the listing, so the exit code alone reports the
    // result.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive});
    ASSERT_TRUE(unzip.waitForFinished(120000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    AppPaths::ensureCreated();
    const auto toast = importThroughTheScreen(archive);
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->message, QStringLiteral("Restore Successful")) << toast->subTitle.toStdString();
    QStringList restored = QDir(AppPaths::documents() + QStringLiteral("/images")).entryList(QDir::Files);
    // One more than the extra files: the image the filled home already had.
    EXPECT_EQ(restored.size(), extraFiles + 1);
    // 65535 and 65536 lie on either side of the 16-bit count limit; the first and last files are
    // checked too.
    for (const int i : {0, 12345, 65535, 65536, extraFiles - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readAll(AppPaths::documents() + QStringLiteral("/images/n%1.jpeg").arg(i, 5, 10, QLatin1Char('0'))),
                  QByteArray("note ") + QByteArray::number(i));
    }
    // The filled home's logo must come back as well, not only the many images.
    EXPECT_EQ(readAll(AppPaths::documents() + QStringLiteral("/appImages/company_logo.png")), QByteArray("logo A"));
}

} // namespace
} // namespace plumbrook::test
