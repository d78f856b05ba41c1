// The fuzz targets' starting inputs are what the app itself writes: its backups (of an empty
// state, and of one with a project, an issue and a photograph), the settings a backup carries,
// the preferences file and the store copy. The zip directory's inputs also hold that backup
// zipped again by other tools (zip64, data descriptors, folder entries, the methods and the
// password a restore refuses) and archives whose entries share, overlap or disagree with their
// local headers. With PLUMBROOK_FUZZ_CORPUS set to a folder, the test writes them there (the
// README says how to refresh the kept corpus with it).

#include "BackupTestHome.h"
#include "TestSupport.h"
#include "TestZip.h"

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

/** What the reader of a corpus folder makes of `file`: success when it takes something from it. */
RestoreResult readerResult(const QString &target, const QString &file)
{
    const RestoreResult nothing(RestoreError::Reason::Failed, QStringLiteral("nothing read"));
    if (target == QLatin1String("zip-directory")) {
        QList<ZipDirectoryEntry> entries;
        const RestoreResult result = ZipDirectory::read(file, &entries);
        return result && entries.isEmpty() ? nothing : result;
    }
    if (target == QLatin1String("store-check"))
        return StoreCopy::validate(file);
    if (file.endsWith(QLatin1String("/settings.json"))) {
        QHash<QString, KeyValueStore::Value> values;
        const RestoreResult result = BackupSettings::decode(readAll(file), &values);
        return result && !values.contains(StorageKeys::appSettings) ? nothing : result;
    }
    const auto values = KeyValueStore::fromJson(readAll(file));
    return !values || values->isEmpty() ? nothing : RestoreResult();
}

/** The archives the zip directory reader refuses for how their entries lie, made small by hand. */
QList<std::pair<QString, QList<TestZipEntry>>> refusedLayouts()
{
    const QByteArray text = "Plumbrook keeps its state in this folder.\n";
    TestZipEntry shared("Documents/images/again.jpeg", QByteArray());
    shared.sharesDataOf = 0;
    TestZipEntry inner("Documents/images/inner.jpeg", text);
    inner.insidePrevious = true;
    TestZipEntry lying("Documents/images/local.jpeg", text);
    lying.localCrc = 0x12345678;
    return {
        {QStringLiteral("refused-shared-data.zip"), {{"Documents/images/first.jpeg", text}, shared}},
        {QStringLiteral("refused-overlapping.zip"), {{"Documents/images/outer.jpeg", text, true}, inner}},
        {QStringLiteral("refused-local-header.zip"), {lying}},
    };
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
    // That backup zipped again by other tools, as a restore's tests do. Stored entries would
    // lengthen every input the fuzzer tries; stored is the plainest method there is.
    const QString unpacked = home.path() + QStringLiteral("/unpacked");
    ASSERT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), corpus + QStringLiteral("/zip-directory/one-project.zip"),
                                                 QStringLiteral("-d"), unpacked},
                      home.path()),
              QString());
    for (const RezipTool &tool : rezipTools()) {
        if (!QLatin1String(tool.what).contains(QLatin1String("stored"))) {
            const QString archive = corpus + QStringLiteral("/zip-directory/rezip-") + QLatin1String(tool.what) + QStringLiteral(".zip");
            QFile::remove(archive);
            ASSERT_EQ(rezip(tool, unpacked, archive), QString()) << tool.what;
        }
    }
    for (const auto &[name, entries] : refusedLayouts())
        writeTestZip(corpus + QStringLiteral("/zip-directory/") + name, entries);
    QDir().mkpath(corpus + QStringLiteral("/settings"));
    BackupTestHome::writeFile(corpus + QStringLiteral("/settings/settings.json"), BackupSettings::encode(home.preferences()));
    copyInto(home.locations().preferencesFile, corpus + QStringLiteral("/settings"), QStringLiteral("preferences.json"));
    const QString copy = home.path() + QStringLiteral("/store-copy");
    ASSERT_FALSE(StoreCopy::copyPersistentStores(*home.store(), copy, true));
    copyInto(copy + QLatin1Char('/') + StoreCopy::storeFileName(*home.store()), corpus + QStringLiteral("/store-check"),
             QStringLiteral("one-project.sqlite"));
}

/** What writeCorpus() writes, as <target>/<name>, and why its reader refuses it, when it does. */
std::vector<std::pair<QString, std::optional<RestoreError::Reason>>> seeds()
{
    std::vector<std::pair<QString, std::optional<RestoreError::Reason>>> all = {
        {QStringLiteral("zip-directory/empty-state.zip"), std::nullopt},  {QStringLiteral("zip-directory/one-project.zip"), std::nullopt},
        {QStringLiteral("settings/settings.json"), std::nullopt},         {QStringLiteral("settings/preferences.json"), std::nullopt},
        {QStringLiteral("store-check/one-project.sqlite"), std::nullopt},
    };
    // The directory reader takes them all: the methods and the password are refused later on.
    for (const RezipTool &tool : rezipTools()) {
        if (!QLatin1String(tool.what).contains(QLatin1String("stored")))
            all.push_back({QStringLiteral("zip-directory/rezip-") + QLatin1String(tool.what) + QStringLiteral(".zip"), std::nullopt});
    }
    all.push_back({QStringLiteral("zip-directory/refused-shared-data.zip"), RestoreError::Reason::Oversized});
    all.push_back({QStringLiteral("zip-directory/refused-overlapping.zip"), RestoreError::Reason::Oversized});
    all.push_back({QStringLiteral("zip-directory/refused-local-header.zip"), RestoreError::Reason::Damaged});
    return all;
}

// libFuzzer tries inputs up to the longest starting one (4096 bytes at least): small seeds keep every try short.
constexpr qint64 seedSizeLimit = 4096;

void expectReadAsMeant(const QString &corpus)
{
    for (const auto &[name, refused] : seeds()) {
        SCOPED_TRACE(name.toStdString());
        const QString file = corpus + QLatin1Char('/') + name;
        ASSERT_TRUE(QFileInfo(file).isFile());
        const RestoreResult result = readerResult(name.section(QLatin1Char('/'), 0, 0), file);
        if (refused) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().reason, *refused) << result.error().detail.toStdString();
        } else {
            EXPECT_TRUE(result) << result.error().detail.toStdString();
        }
        if (name.startsWith(QLatin1String("zip-directory/"))) {
            EXPECT_LE(QFileInfo(file).size(), seedSizeLimit);
        }
    }
}

TEST(BackupFuzzCorpus, theStartingInputsAreReadByTheirReadersAsMeant)
{
    const QString out = qEnvironmentVariableIsEmpty("PLUMBROOK_FUZZ_CORPUS")
                            ? home() + QStringLiteral("/corpus")
                            : qEnvironmentVariable("PLUMBROOK_FUZZ_CORPUS");
    writeCorpus(out);
    expectReadAsMeant(out);
}

TEST(BackupFuzzCorpus, theKeptStartingInputsAreStillReadAsMeant)
{
    // Inputs the readers now refuse would stop the fuzzers at the first check, and refused ones
    // now taken no longer reach the refusals: write them again.
    expectReadAsMeant(QStringLiteral(PLUMBROOK_FUZZ_CORPUS_DIR));
}

} // namespace
} // namespace plumbrook::test
