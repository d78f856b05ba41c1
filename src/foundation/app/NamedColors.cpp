/*
 * Looks colours up by name; only two names are known, and any other gives an invalid QColor.
 */
#include "foundation/app/NamedColors.h"

namespace plumbrook {

QColor NamedColors::named(const QString &name)
{
    if (name == QLatin1String("WindowBackground"))
        return windowBackground();
    if (name == QLatin1String("AccentColor"))
        return accentColor();
    return {};
}

} // namespace plumbrook
