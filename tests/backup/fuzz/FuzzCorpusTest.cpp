// The fuzz targets' starting inputs are what the app itself writes: its backups (of an empty
// state, and of one with a project, an issue and a photograph), the settings a backup carries,
// the preferences file and the store copy. With PLUMBROOK_FUZZ_CORPUS set to a folder, the test
// writes them there (the README says how to refresh the kept corpus with it).

#include "BackupTestHome.h"
#include "TestSupport.h"

#include "backup/BackupSettings.h"
#include "backup/StoreCopy.h"
#include "backup/ZipDirectory.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/LocalStorage.h"
#include "foundation/settings/Preference.h"
#include "foundation/store/ProjectListDataSourceImpl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace plumbrook::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void copyInto(const QString &from, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    BackupTestHome::writeFile(folder + QLatin1Char('/') + name, readAll(from));
}

/** Why the reader of a corpus folder refuses `file`; empty when it takes it. */
QString refusal(const QString &target, const QString &file)
{
    RestoreResult result;
    if (target == QLatin1String("zip-directory")) {
        QList<ZipDirectoryEntry> entries;
        result = ZipDirectory::read(file, &entries);
        if (result && entries.isEmpty())
            return QStringLiteral("no entries");
    } else if (target == QLatin1String("store-check")) {
        result = StoreCopy::validate(file);
    } else if (file.endsWith(QLatin1String("/settings.json"))) {
        QHash<QString, KeyValueStore::Value> values;
        result = BackupSettings::decode(readAll(file), &values);
        if (result && !values.contains(StorageKeys::appSettings))
            return QStringLiteral("no settings record");
    } else {
        const auto values = KeyValueStore::fromJson(readAll(file));
        if (!values || values->isEmpty())
            return QStringLiteral("no preferences");
    }
    return result ? QString() : result.error().detail;
}

/** Writes the starting inputs into `corpus`/<target>/. */
void writeCorpus(const QString &corpus)
{
    BackupTestHome home;
    auto service = home.service();
    copyInto(service->generateBackup().value(), corpus + QStringLiteral("/zip-directory"), QStringLiteral("empty-state.zip"));

    // A project with an issue made from a photograph, and settings, each through the app's own writer.
    const FileUtility files(home.locations().documents, home.locations().temporary);
    ProjectListDataSourceImpl source(home.store(), files);
    CreateProjectInfo project;
    project.title = QStringLiteral("Harbour Road");
    project.client = QStringLiteral("Tarn & Wick");
    const QString projectId = await(source.createProject(project)).value();
    QImage photo(16, 12, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 200));
    ASSERT_TRUE(await(source.addIssueWithImage(projectId, photo)));
    AppSettings settings;
    settings.companyInfo.companyName = QStringLiteral("Tarn & Wick Surveys");
    settings.companyInfo.logoImagePath = QStringLiteral("company_logo.png");
    settings.projectGroupBy = ProjectGroupBy::month;
    ASSERT_TRUE(SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(home.preferences())).saveAppSettings(settings));
    ASSERT_TRUE(home.preferences().set(StorageKeys::reportTemplateName, QStringLiteral("compact")));
    Preference(home.preferences()).isPDFShared = true;
    // The annotation editor's last colour and width, of the kinds it stores them in.
    ASSERT_TRUE(home.preferences().set(StorageKeys::strokeColor, QStringLiteral("FF0000FF")));
    ASSERT_TRUE(home.preferences().set(StorageKeys::strokeWidth, 8.0));

    copyInto(service->generateBackup().value(), corpus + QStringLiteral("/zip-directory"), QStringLiteral("one-project.zip"));
    QDir().mkpath(corpus + QStringLiteral("/settings"));
    BackupTestHome::writeFile(corpus + QStringLiteral("/settings/settings.json"), BackupSettings::encode(home.preferences()));
    copyInto(home.locations().preferencesFile, corpus + QStringLiteral("/settings"), QStringLiteral("preferences.json"));
    const QString copy = home.path() + QStringLiteral("/store-copy");
    ASSERT_FALSE(StoreCopy::copyPersistentStores(*home.store(), copy, true));
    copyInto(copy + QLatin1Char('/') + StoreCopy::storeFileName(*home.store()), corpus + QStringLiteral("/store-check"),
             QStringLiteral("one-project.sqlite"));
}

/** What writeCorpus() writes, as <target>/<name>. */
const QStringList appWritten = {
    QStringLiteral("zip-directory/empty-state.zip"), QStringLiteral("zip-directory/one-project.zip"),
    QStringLiteral("settings/settings.json"),        QStringLiteral("settings/preferences.json"),
    QStringLiteral("store-check/one-project.sqlite"),
};

void expectTaken(const QString &corpus)
{
    for (const QString &name : appWritten) {
        const QString file = corpus + QLatin1Char('/') + name;
        ASSERT_TRUE(QFileInfo(file).isFile()) << name.toStdString();
        EXPECT_EQ(refusal(name.section(QLatin1Char('/'), 0, 0), file), QString()) << name.toStdString();
    }
}

TEST(BackupFuzzCorpus, theAppsOwnFilesAreTakenByTheReadersTheyStartFrom)
{
    const QString out = qEnvironmentVariableIsEmpty("PLUMBROOK_FUZZ_CORPUS")
                            ? home() + QStringLiteral("/corpus")
                            : qEnvironmentVariable("PLUMBROOK_FUZZ_CORPUS");
    writeCorpus(out);
    expectTaken(out);
}

TEST(BackupFuzzCorpus, theKeptStartingInputsAreStillTakenByTheirReaders)
{
    // Inputs the readers now refuse would stop the fuzzers at the first check: write them again.
    expectTaken(QStringLiteral(PLUMBROOK_FUZZ_CORPUS_DIR));
}

} // namespace
} // namespace plumbrook::test
