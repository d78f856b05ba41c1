#include "backup/BackupSettings.h"

#include "foundation/settings/AppSettings.h"
#include "foundation/settings/Preference.h"

namespace plumbrook {

QStringList BackupSettings::keys()
{
    return StorageKeys::userChoices();
}

QByteArray BackupSettings::encode(const KeyValueStore &preferences)
{
    return KeyValueStore::toJson(preferences.values(keys()));
}

namespace {

/** Whether `value` is of a kind the app writes, or has written, under the carried `key`. */
bool writtenByTheApp(const QString &key, const KeyValueStore::Value &value)
{
    // The record, as data the app decodes whole: read field by field, a field of another kind
    // would reset the user's company details or picture size to their defaults.
    if (key == StorageKeys::appSettings)
        return std::holds_alternative<QByteArray>(value) && JsonCodec<AppSettings>::decodeWhole(std::get<QByteArray>(value)).has_value();
    // A number; earlier versions wrote its text.
    if (key == StorageKeys::strokeWidth)
        return std::holds_alternative<double>(value) || std::holds_alternative<QString>(value);
    // The template's name and the colour codes.
    return std::holds_alternative<QString>(value);
}

} // namespace

RestoreResult BackupSettings::decode(const QByteArray &file, QHash<QString, KeyValueStore::Value> *values)
{
    values->clear();
    QStringList unreadable;
    const std::optional<QHash<QString, KeyValueStore::Value>> read = KeyValueStore::fromJson(file, &unreadable);
    if (!read)
        return RestoreResult(RestoreError::Reason::Damaged, QStringLiteral("The backup's settings cannot be read"));
    for (const QString &key : keys()) {
        // Left out, the key would be removed from the live settings.
        if (unreadable.contains(key))
            return RestoreResult(RestoreError::Reason::Damaged, QStringLiteral("The backup's settings cannot be read: ") + key);
        const auto it = read->constFind(key);
        if (it == read->constEnd())
            continue;
        if (!writtenByTheApp(key, *it))
            return RestoreResult(RestoreError::Reason::Damaged, QStringLiteral("The backup's settings cannot be read: ") + key);
        values->insert(key, *it);
    }
    return RestoreResult();
}

} // namespace plumbrook
