// Feeds arbitrary bytes to the settings decoders: as a backup's settings.json, the way the
// restore reads it, and as preferences.json, the way the key-value store reads it from disk.
// What is read is what the file says, and what the store writes back reads back the same:
// a restore or a change of one setting never alters the others, and a settings record is
// restored whole or not at all.

#include "FuzzScratch.h"

#include "backup/BackupSettings.h"
#include "foundation/settings/AppSettings.h"
#include "foundation/settings/Preference.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace plumbrook;

namespace {

using Values = QHash<QString, KeyValueStore::Value>;

void fail(const char *what)
{
    fuzz::Scratch::fail(what);
}

/** Each value read is the one its entry holds, of the entry's own kind. */
void checkFaithful(const QJsonObject &root, const Values &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QJsonObject entry = root.value(it.key()).toObject();
        const QString type = entry.value(QStringLiteral("type")).toString();
        const QJsonValue found = entry.value(QStringLiteral("value"));
        const KeyValueStore::Value &read = it.value();
        bool same = false;
        if (type == QLatin1String("bool"))
            same = std::holds_alternative<bool>(read) && found.toBool() == std::get<bool>(read);
        else if (type == QLatin1String("int"))
            same = std::holds_alternative<qint64>(read) && found.toDouble() == double(std::get<qint64>(read));
        else if (type == QLatin1String("double"))
            same = std::holds_alternative<double>(read) && found.toDouble() == std::get<double>(read);
        else if (type == QLatin1String("string"))
            same = std::holds_alternative<QString>(read) && found.toString() == std::get<QString>(read);
        else if (type == QLatin1String("data"))
            same = std::holds_alternative<QByteArray>(read)
                && QByteArray::fromBase64(found.toString().toLatin1()) == std::get<QByteArray>(read);
        if (!same)
            fail("a value read is not the one its entry holds");
    }
}

void checkDocument(const QByteArray &bytes)
{
    const std::optional<Values> read = KeyValueStore::fromJson(bytes);
    if (!read)
        return;
    checkFaithful(QJsonDocument::fromJson(bytes).object(), *read);
    if (KeyValueStore::fromJson(KeyValueStore::toJson(*read)) != read)
        fail("values written as a document read back otherwise");
}

/** As a backup's settings.json: what the restore would put in place reads back the same. */
void checkBackupSettings(const QByteArray &bytes)
{
    Values values;
    if (!BackupSettings::decode(bytes, &values))
        return;
    const QStringList carried = BackupSettings::keys();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!carried.contains(it.key()))
            fail("the restore takes a key a backup does not carry");
    }
    Values again;
    if (!BackupSettings::decode(KeyValueStore::toJson(values), &again) || again != values)
        fail("accepted settings, written again, read back otherwise");
    if (const auto it = values.constFind(StorageKeys::appSettings); it != values.constEnd()) {
        const std::optional<AppSettings> record = JsonCodec<AppSettings>::decode(std::get<QByteArray>(*it));
        // Taken whole: no field of the record the restore puts in place falls to its default.
        if (JsonCodec<AppSettings>::decodeWhole(std::get<QByteArray>(*it)) != record)
            fail("an accepted settings record reads otherwise field by field");
        const std::optional<QByteArray> encoded = record ? JsonCodec<AppSettings>::encode(*record) : std::nullopt;
        if (!encoded || JsonCodec<AppSettings>::decode(*encoded) != record)
            fail("an accepted settings record, saved again, reads back otherwise");
    }
}

/** As preferences.json on disk: a change of one key keeps every other entry, unreadable ones too. */
void checkPreferencesFile(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::Scratch::instance().file(QStringLiteral("preferences.json"));
    // The copy an unreadable file leaves aside; each run starts without one.
    QFile::remove(path + QStringLiteral(".unreadable"));
    fuzz::Scratch::instance().write(QStringLiteral("preferences.json"), data, size);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QStringList keys;
    Values values;
    {
        KeyValueStore store(path);
        keys = store.keys();
        values = store.values(keys);
        if (!QJsonDocument::fromJson(bytes).isObject()) {
            QFile aside(path + QStringLiteral(".unreadable"));
            if (!aside.open(QIODevice::ReadOnly) || aside.readAll() != bytes)
                fail("an unreadable preferences file was not kept as it was");
        }
        if (!store.set(QStringLiteral("fuzz.mark"), true))
            fail("the preferences could not be written");
    }
    KeyValueStore reopened(path);
    QStringList expected = keys;
    expected.removeAll(QStringLiteral("fuzz.mark"));
    expected.append(QStringLiteral("fuzz.mark"));
    QStringList found = reopened.keys();
    expected.sort();
    found.sort();
    if (found != expected)
        fail("a change of one key lost or added another");
    values.remove(QStringLiteral("fuzz.mark"));
    QStringList readable = values.keys();
    if (reopened.values(readable) != values)
        fail("a change of one key altered another");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::ignoreMessages);
    fuzz::Scratch::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDocument(bytes);
    checkBackupSettings(bytes);
    checkPreferencesFile(data, size);
    return 0;
}
