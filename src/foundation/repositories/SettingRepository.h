#pragma once

#include "foundation/settings/AppSettings.h"
#include "foundation/settings/LocalStorage.h"

#include <memory>
#include <optional>

namespace plumbrook {

/** The settings record in the key-value store ("app_settings"). Synchronous, any thread. */
class SettingRepository
{
public:
    virtual ~SettingRepository() = default;
    /** None when nothing usable is stored; callers then use AppSettings(). */
    virtual std::optional<AppSettings> getAppSettings() const = 0;
    /** False when the record could not be stored; what was stored before is then kept. */
    virtual bool saveAppSettings(const AppSettings &settings) = 0;
};

class SettingRepositoryImpl : public SettingRepository
{
public:
    explicit SettingRepositoryImpl(std::shared_ptr<LocalStorage> localStorage);

    std::optional<AppSettings> getAppSettings() const override;
    bool saveAppSettings(const AppSettings &settings) override;

    const std::shared_ptr<LocalStorage> &localStorage() const { return m_localStorage; }

private:
    std::shared_ptr<LocalStorage> m_localStorage;
};

} // namespace plumbrook
