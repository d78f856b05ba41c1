/*
 * Reads and writes the whole settings record as one codable value under a single local storage
 * key.
 */
#include "foundation/repositories/SettingRepository.h"

#include "foundation/settings/Preference.h"

namespace plumbrook {

SettingRepositoryImpl::SettingRepositoryImpl(std::shared_ptr<LocalStorage> localStorage)
    : m_localStorage(std::move(localStorage))
{
}

std::optional<AppSettings> SettingRepositoryImpl::getAppSettings() const
{
    return m_localStorage->getCodable<AppSettings>(StorageKeys::appSettings);
}

bool SettingRepositoryImpl::saveAppSettings(const AppSettings &settings)
{
    // The settings are wrapped in an optional for the codable value, and the storage's own success
    // flag is returned.
    return m_localStorage->set(StorageKeys::appSettings, LocalStorageType::codable(std::optional<AppSettings>(settings)));
}

} // namespace plumbrook
