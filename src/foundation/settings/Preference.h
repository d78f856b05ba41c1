#pragma once

#include "foundation/settings/UserDefaultField.h"

#include <QStringList>

namespace plumbrook {

/** Keys of the key-value store the app uses. */
namespace StorageKeys {
inline constexpr QLatin1String appSettings("app_settings");
inline constexpr QLatin1String userSharedPdf("user_shared_pdf");
inline constexpr QLatin1String reportTemplateName("report_template_name");
// The annotation editor's last stroke colour, fill colour and stroke width.
inline constexpr QLatin1String strokeColor("strokeColorKey");
inline constexpr QLatin1String fillColor("fillColorKey");
inline constexpr QLatin1String strokeWidth("strokeWidthKey");

/** The keys that hold what the user chose, which a backup carries; not the app's own marks (user_shared_pdf). */
inline QStringList userChoices()
{
    return {appSettings, reportTemplateName, strokeColor, fillColor, strokeWidth};
}
} // namespace StorageKeys

/**
 * The process-wide preferences. Made once on first use (thread-safe), reading its fields then;
 * the fields are read and assigned on the UI thread.
 */
class Preference
{
public:
    /** Preferences over `store`, read now. */
    explicit Preference(KeyValueStore &store);

    /** The app's preferences over the standard store; only the app's wiring reaches for them. */
    static Preference &shared();

    /** Whether a report was shared since the last review prompt; default false. */
    UserDefaultField<bool> isPDFShared;
};

} // namespace plumbrook
