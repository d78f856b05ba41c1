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

RestoreResult BackupSettings::decode(const QByteArray &file, QHash<QString, KeyValueStore::Value> *values)
{
    values->clear();
    const std::optional<QHash<QString, KeyValueStore::Value>> read = KeyValueStore::fromJson(file);
    if (!read)
        return RestoreResult(RestoreError::Reason::Damaged, QStringLiteral("The backup's settings cannot be read"));
    for (const QString &key : keys()) {
        const auto it = read->constFind(key);
        if (it == read->constEnd())
            continue;
        // The record as data the app decodes; every other carried key is a text.
        const bool fits = key == StorageKeys::appSettings
                              ? std::holds_alternative<QByteArray>(*it)
                                    && JsonCodec<AppSettings>::decode(std::get<QByteArray>(*it)).has_value()
                              : std::holds_alternative<QString>(*it);
        if (!fits)
            return RestoreResult(RestoreError::Reason::Damaged, QStringLiteral("The backup's settings cannot be read: ") + key);
        values->insert(key, *it);
    }
    return RestoreResult();
}

} // namespace plumbrook
