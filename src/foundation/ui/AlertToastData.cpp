/*
 * Builds AlertToastData values through one local helper, banner, which each public factory calls.
 * As a result every toast made here uses the BannerPop display mode and differs only in kind, tint
 * and image name.
 */
#include "foundation/ui/AlertToastData.h"

namespace plumbrook {

namespace {

// Color defaults to an invalid QColor and imageName to an empty string, so regular leaves both
// unset.
AlertToastData banner(const QString &message, ToastStyle::Kind kind, const QColor &color = {},
                      const QString &imageName = {})
{
    AlertToastData toast;
    toast.message = message;
    toast.displayeMode = ToastStyle::DisplayMode::BannerPop;
    toast.type = kind;
    toast.color = color;
    toast.imageName = imageName;
    return toast;
}

} // namespace

AlertToastData AlertToastData::regular(const QString &message)
{
    return banner(message, ToastStyle::Kind::Regular);
}

AlertToastData AlertToastData::complete(const QString &message, const QColor &color)
{
    return banner(message, ToastStyle::Kind::Complete, color);
}

AlertToastData AlertToastData::error(const QString &message, const QColor &color)
{
    return banner(message, ToastStyle::Kind::Error, color);
}

AlertToastData AlertToastData::systemImage(const QString &message, const QString &symbol, const QColor &color)
{
    // The symbol is stored in imageName, the field the system image kind reads its name from.
    return banner(message, ToastStyle::Kind::SystemImage, color, symbol);
}

} // namespace plumbrook
