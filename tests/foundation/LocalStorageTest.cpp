/*
 * Tests a local storage layer that sits over a JSON-file key-value store. It covers typed writes
 * and key removal, the settings repository round trip, records that fail to encode,
 * UserDefaultField reads and write-through notifications, and writes that fail once the backing
 * file can no longer be replaced. The fixture shares one temporary folder between the store, the
 * storage and the repository, so each test sees its own writes in the others.
 */
#include "TestSupport.h"

#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/Preference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {

/** A record whose encoder always fails. */
struct Unencodable
{
};

// Both encode and decode yield nullopt, so any codable write of an Unencodable takes the
// encode-failure path tested below.
template <>
struct JsonCodec<Unencodable>
{
    static std::optional<QByteArray> encode(const Unencodable &) { return std::nullopt; }
    static std::optional<Unencodable> decode(const QByteArray &) { return std::nullopt; }
};

namespace {

class LocalStorageTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order. The folder must exist before defaults takes a path
    // inside it, storage wraps defaults, and settings reuses that same storage pointer.
    QTemporaryDir folder;
    KeyValueStore defaults{folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<LocalStorageImpl> storage = std::make_shared<LocalStorageImpl>(defaults);
    SettingRepositoryImpl settings{storage};
};

TEST_F(LocalStorageTest, WritesTypedValuesAndRemovesKeysForMissingValues)
{
    storage->set(QStringLiteral("n"), LocalStorageType::integer(3));
    storage->set(QStringLiteral("b"), LocalStorageType::boolean(true));
    storage->set(QStringLiteral("s"), LocalStorageType::string(QStringLiteral("modern")));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("n")), 3);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("b")), true);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("s")), QStringLiteral("modern"));

    // A bare nullopt and a typed wrapper holding nullopt are both expected to remove the key
    // rather than store an empty value. The loop below checks that each key is gone.
    storage->set(QStringLiteral("n"), std::nullopt);
    storage->set(QStringLiteral("b"), LocalStorageType::boolean(std::nullopt));
    storage->set(QStringLiteral("s"), LocalStorageType::string(std::nullopt));
    for (const char *key : {"n", "b", "s"})
        EXPECT_EQ(defaults.object(QLatin1String(key)), std::nullopt) << key;

    // A real record is saved first, so the codable(nullopt) write that follows has something to
    // remove.
    settings.saveAppSettings(AppSettings());
    storage->set(QStringLiteral("app_settings"), LocalStorageType::codable(std::optional<AppSettings>()));
    EXPECT_EQ(settings.getAppSettings(), std::nullopt);
}

TEST_F(LocalStorageTest, SettingsRoundTripAndUnusableValuesReadAsNone)
{
    EXPECT_EQ(settings.getAppSettings(), std::nullopt) << "nothing stored";
    AppSettings grouped;
    grouped.projectGroupBy = ProjectGroupBy::week;
    settings.saveAppSettings(grouped);
    EXPECT_EQ(settings.getAppSettings(), grouped);
    // A fresh KeyValueStore on the same path reads from the file, which shows that the encoded
    // bytes reached disk unchanged.
    EXPECT_EQ(KeyValueStore(defaults.filePath()).dataValue(QStringLiteral("app_settings")),
              JsonCodec<AppSettings>::encode(grouped));

    // The text "{}" is stored as a string. A string under a data key reads as absent even though
    // it is valid JSON.
    defaults.set(QStringLiteral("app_settings"), QStringLiteral("{}"));
    EXPECT_EQ(settings.getAppSettings(), std::nullopt) << "a text is not data";
    // These bytes are data but not a decodable AppSettings, so the read gives none while the bytes
    // stay in place.
    defaults.set(QStringLiteral("app_settings"), QByteArray(R"(["report"])"));
    EXPECT_EQ(settings.getAppSettings(), std::nullopt);
    EXPECT_EQ(defaults.dataValue(QStringLiteral("app_settings")), QByteArray(R"(["report"])"))
        << "an undecodable record is neither removed nor repaired";
}

TEST_F(LocalStorageTest, ARecordThatFailsToEncodeLeavesTheStoredValueUntouched)
{
    settings.saveAppSettings(AppSettings());
    const auto before = defaults.dataValue(QStringLiteral("app_settings"));
    // The encoder returns nullopt, so the write must not touch the bytes that the earlier save
    // stored.
    storage->set(QStringLiteral("app_settings"), LocalStorageType::codable(std::optional<Unencodable>(Unencodable())));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("app_settings")), before);
}

TEST_F(LocalStorageTest, UserDefaultFieldsReadOnceAndWriteThrough)
{
    // A field takes its key, its default and its store. It reads the stored value once, when it is
    // built.
    UserDefaultField<bool> shared(QStringLiteral("user_shared_pdf"), false, defaults);
    EXPECT_EQ(shared.value(), false);
    // A string under a Boolean key does not convert, so a field built afterwards falls back to its
    // default of false.
    defaults.set(QStringLiteral("user_shared_pdf"), QStringLiteral("yes"));
    EXPECT_EQ(UserDefaultField<bool>(QStringLiteral("user_shared_pdf"), false, defaults).value(), false)
        << "a text under a Boolean key reads as the default";

    // The field early is built before later writes, and it keeps the value it read at
    // construction.
    UserDefaultField<QString> early(QStringLiteral("report_template_name"), QStringLiteral("modern"), defaults);
    EXPECT_EQ(early.value(), QStringLiteral("modern"));
    QList<std::optional<QString>> sent;
    UserDefaultField<QString> later(QStringLiteral("report_template_name"), QStringLiteral("modern"), defaults);
    later.subject().subscribe([&sent](const std::optional<QString> &value) { sent.append(value); });
    later = QStringLiteral("classic");
    EXPECT_EQ(defaults.stringValue(QStringLiteral("report_template_name")), QStringLiteral("classic"));
    EXPECT_EQ(early.value(), QStringLiteral("modern")) << "a field reads the store only when made";

    // Assigning nullopt removes the key from the store and announces nullopt to the subscriber.
    later = std::nullopt;
    EXPECT_EQ(later.value(), std::nullopt);
    EXPECT_EQ(defaults.object(QStringLiteral("report_template_name")), std::nullopt);
    EXPECT_EQ(sent, (QList<std::optional<QString>>{QStringLiteral("classic"), std::nullopt}));
    EXPECT_EQ(later.subject().value(), std::nullopt);

    // Read again on request (the store's values were replaced): the stored text, or the default.
    early.reload();
    // After reload the key is absent, so early gives its default "modern" again.
    EXPECT_EQ(early.value(), QStringLiteral("modern"));
    defaults.set(QStringLiteral("report_template_name"), QStringLiteral("compact"));
    // A reload that finds a new stored value also announces it. The subscriber's last entry
    // becomes "compact".
    later.reload();
    EXPECT_EQ(later.value(), QStringLiteral("compact"));
    EXPECT_EQ(sent.last(), QStringLiteral("compact"));
}

TEST_F(LocalStorageTest, AWriteThatCannotBeStoredSaysSoAndEveryReaderKeepsTheStoredValue)
{
    AppSettings weekly;
    weekly.projectGroupBy = ProjectGroupBy::week;
    // These are ASSERTs so that the failure checks below start from a known stored weekly record
    // and a stored "classic".
    ASSERT_TRUE(settings.saveAppSettings(weekly));
    UserDefaultField<QString> templateName(QStringLiteral("report_template_name"), QStringLiteral("modern"), defaults);
    ASSERT_TRUE(templateName.set(QStringLiteral("classic")));
    QList<std::optional<QString>> sent;
    templateName.subject().subscribe([&sent](const std::optional<QString> &value) { sent.append(value); });

    // A full disk, as far as the store can tell: the file cannot be replaced.
    ASSERT_TRUE(QFile::remove(defaults.filePath()));
    // A directory now sits at the file's path, so every write that replaces the file fails.
    ASSERT_TRUE(QDir().mkdir(defaults.filePath()));

    AppSettings monthly;
    monthly.projectGroupBy = ProjectGroupBy::month;
    EXPECT_FALSE(settings.saveAppSettings(monthly));
    // Reads are still expected to give weekly after the file was deleted, so they cannot depend on
    // rereading it.
    EXPECT_EQ(settings.getAppSettings(), weekly);
    EXPECT_FALSE(storage->set(QStringLiteral("n"), LocalStorageType::integer(3)));
    EXPECT_FALSE(storage->set(QStringLiteral("app_settings"), std::nullopt));
    EXPECT_EQ(settings.getAppSettings(), weekly);

    EXPECT_FALSE(templateName.set(QStringLiteral("compact")));
    EXPECT_FALSE(templateName.set(std::nullopt));
    EXPECT_EQ(templateName.value(), QStringLiteral("classic"));
    EXPECT_TRUE(sent.isEmpty()) << "nothing is announced that was not stored";
}

TEST(Preference, SharedPdfFlagStartsFalseAndIsStoredAsABoolean)
{
    // This test uses the process-wide standard store, not the fixture's temporary one. The first
    // check assumes "user_shared_pdf" is absent or false when the test starts.
    Preference &preference = Preference::shared();
    EXPECT_EQ(preference.isPDFShared.value(), false);
    preference.isPDFShared = true;
    EXPECT_EQ(KeyValueStore::standard().boolValue(QStringLiteral("user_shared_pdf")), true);
    EXPECT_EQ(&Preference::shared(), &preference);
}

} // namespace
} // namespace plumbrook
