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
#include "settings/SettingViewModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** The archive of a backup made through the view model. */
QString exportThroughTheScreen(BackupTestHome &source)
{
    ExportImportViewModel exporter(std::shared_ptr<BackupService>(source.service()));
    exporter.generateBackup();
    EXPECT_TRUE(waitUntil([&] { return !exporter.processing(); }, 120s));
    EXPECT_TRUE(exporter.toastMessage() && exporter.toastMessage()->message == QStringLiteral("Backup Generated"));
    return exporter.backupFileUrl().toLocalFile();
}

/** Picked on the screen of the app's own state; the toast it ends with. */
std::optional<AlertToastData> importThroughTheScreen(const QString &archive)
{
    ExportImportViewModel importer;
    importer.importPickedFile(QUrl::fromLocalFile(archive));
    EXPECT_TRUE(waitUntil([&] { return !importer.processing(); }, 300s));
    QCoreApplication::processEvents();
    return importer.toastMessage();
}

/** A source home whose every setting differs from the defaults. */
void chooseEverySetting(BackupTestHome &home)
{
    AppSettings settings;
    settings.projectGroupBy = ProjectGroupBy::week;
    settings.projectSoryBy = ProjectSoryBy::projectDate;
    settings.companyInfo.companyName = QStringLiteral("Harbour Surveys");
    settings.companyInfo.auditorName = QStringLiteral("Ada Lovell");
    settings.companyInfo.logoImagePath = QStringLiteral("company_logo.png");
    settings.companyInfo.signatureImagePath = QStringLiteral("user_signature.png");
    settings.identifiers = {QStringLiteral("Snag"), QStringLiteral("Snags"), QStringLiteral("found"),
                            QStringLiteral("Owner"), QStringLiteral("Made for")};
    settings.report.imageSize = 300;
    SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(home.preferences())).saveAppSettings(settings);
    home.preferences().set(StorageKeys::reportTemplateName, QStringLiteral("compact"));
    home.preferences().set(StorageKeys::strokeColor, QStringLiteral("FF3B30FF"));
    home.preferences().set(StorageKeys::strokeWidth, QStringLiteral("8"));
}

TEST(BackupRoundTrip, aNewStateGetsEverySettingAndItsReportHasThem)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    chooseEverySetting(source);
    const QString archive = exportThroughTheScreen(source);

    AppPaths::ensureCreated();
    const auto toast = importThroughTheScreen(archive);
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->message, QStringLiteral("Restore Successful")) << toast->subTitle.toStdString();

    // The report record of the restored project, as the project screen builds it.
    const auto projects = await(AppContainer::shared().projectListDataSource()->fetchProjectRecords());
    ASSERT_TRUE(projects);
    ASSERT_EQ(projects.value().size(), 1);
    const std::optional<AppSettings> settings = AppContainer::shared().settingsRepository()->getAppSettings();
    ASSERT_TRUE(settings);
    const ReportDataModel report = assembleReportData(projects.value().constFirst(), *settings, FileUtility::shared());
    EXPECT_EQ(report.companyName, QStringLiteral("Harbour Surveys"));
    EXPECT_EQ(report.auditorName, QStringLiteral("Ada Lovell"));
    EXPECT_EQ(report.preparedForLabel, QStringLiteral("Made for"));
    EXPECT_EQ(report.assignedToLabel, QStringLiteral("Owner"));
    EXPECT_EQ(report.issueSummary, QStringLiteral("1 Snag found"));
    EXPECT_EQ(report.imageSize, 300);
    ASSERT_TRUE(report.companyLogo && report.userSignature);
    EXPECT_EQ(readAll(report.companyLogo->toLocalFile()), QByteArray("logo A"));
    EXPECT_EQ(readAll(report.userSignature->toLocalFile()), QByteArray("signature A"));
    const QByteArray json = report::encode(report);
    EXPECT_TRUE(json.contains("\"companyName\":\"Harbour Surveys\"")) << json.toStdString();
    // The template the report preview loads, and the editor's last pen.
    ReportPreviewViewModel preview(AppContainer::shared().preference(), FileUtility::shared());
    EXPECT_EQ(preview.templateFilename(), QStringLiteral("compact"));
    EXPECT_EQ(KeyValueStore::standard().stringValue(StorageKeys::strokeColor), QStringLiteral("FF3B30FF"));
    EXPECT_EQ(KeyValueStore::standard().stringValue(StorageKeys::strokeWidth), QStringLiteral("8"));
    // And in the file, for the next launch.
    EXPECT_EQ(KeyValueStore(AppPaths::keyValueFile()).stringValue(StorageKeys::reportTemplateName), QStringLiteral("compact"));
}

TEST(BackupRoundTrip, theOpenSettingsScreenShowsTheRestoredSettings)
{
    AppPaths::ensureCreated();
    // The app's settings as a first start finds them, whatever an earlier case of this process restored.
    KeyValueStore &preferences = KeyValueStore::standard();
    const QStringList keys = preferences.keys();
    for (const QString &key : keys)
        preferences.remove(key);
    SettingViewModel screen; // the settings page under the export/import page
    ASSERT_FALSE(screen.hasCompanyName());
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    chooseEverySetting(source);
    const auto toast = importThroughTheScreen(exportThroughTheScreen(source));
    ASSERT_TRUE(toast && toast->message == QStringLiteral("Restore Successful"));

    ASSERT_TRUE(waitUntil([&] { return screen.companyName() == QStringLiteral("Harbour Surveys"); }));
    EXPECT_EQ(screen.issueWord(), QStringLiteral("Snag"));
    EXPECT_EQ(screen.projectGroupBy(), QStringLiteral("Week"));
    EXPECT_EQ(screen.outputImageSize(), 300);
    EXPECT_EQ(screen.selectedReportTemplate(), QStringLiteral("Compact"));
    EXPECT_EQ(screen.companyDetails(), QStringLiteral("Harbour Surveys\nAda Lovell\n[Company Logo]"));
    // New "v" items, so the pictures are loaded again.
    ASSERT_TRUE(screen.companyLogoUrl() && screen.signatureImagePath());
    EXPECT_TRUE(QUrlQuery(*screen.companyLogoUrl()).hasQueryItem(QStringLiteral("v")));
    EXPECT_EQ(readAll(screen.signatureImagePath()->toLocalFile()), QByteArray("signature A"));
    // A change made on the screen now keeps what was restored.
    screen.saveAuditorName(QStringLiteral("Grace Hopkins"));
    const auto stored = AppContainer::shared().settingsRepository()->getAppSettings();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->companyInfo.companyName, QStringLiteral("Harbour Surveys"));
    EXPECT_EQ(stored->identifiers.issue, QStringLiteral("Snag"));
}

TEST(BackupRoundTrip, theBackupCarriesEveryKeyTheUserSets)
{
    for (const char *key : {ImageEditorViewModel::strokeColorKey, ImageEditorViewModel::fillColorKey, ImageEditorViewModel::strokeWidthKey}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(StorageKeys::userChoices().contains(QLatin1String(key)));
    }
}

TEST(BackupRoundTrip, moreFilesThanAZipCanCountWithoutZip64PassUnzipAndComeBackWhole)
{
    BackupTestHome source;
    source.fill(QStringLiteral("A"));
    constexpr int extraFiles = 65600;
    const QString images = source.locations().documents + QStringLiteral("/images/");
    for (int i = 0; i < extraFiles; ++i) {
        QFile file(images + QStringLiteral("n%1.jpeg").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("note ") + QByteArray::number(i));
    }
    const QString archive = exportThroughTheScreen(source);
    ASSERT_FALSE(archive.isEmpty());

    // The count needs the zip64 end record: its locator sits just before the end record.
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(file.size() - 22 - 20));
    EXPECT_EQ(file.read(4), QByteArray("PK\x06\x07", 4));
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive});
    ASSERT_TRUE(unzip.waitForFinished(120000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    AppPaths::ensureCreated();
    const auto toast = importThroughTheScreen(archive);
    ASSERT_TRUE(toast);
    ASSERT_EQ(toast->message, QStringLiteral("Restore Successful")) << toast->subTitle.toStdString();
    QStringList restored = QDir(AppPaths::documents() + QStringLiteral("/images")).entryList(QDir::Files);
    EXPECT_EQ(restored.size(), extraFiles + 1);
    for (const int i : {0, 12345, 65535, 65536, extraFiles - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readAll(AppPaths::documents() + QStringLiteral("/images/n%1.jpeg").arg(i, 5, 10, QLatin1Char('0'))),
                  QByteArray("note ") + QByteArray::number(i));
    }
    EXPECT_EQ(readAll(AppPaths::documents() + QStringLiteral("/appImages/company_logo.png")), QByteArray("logo A"));
}

} // namespace
} // namespace plumbrook::test
