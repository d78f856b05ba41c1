/*
 * Sets the Material style on every call, but installs the two application-wide event filters only
 * on the first.
 */
#include "platform/desktop/AppStyle.h"

#include "platform/desktop/ButtonKeyboard.h"
#include "platform/desktop/FileDialogFit.h"

#include <QCoreApplication>
#include <QQuickStyle>

namespace plumbrook {

void applyAppStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    static bool installed = false;
    // std::exchange returns the previous flag, so only the first call goes on to install filters.
    if (std::exchange(installed, true))
        return;
    auto *app = QCoreApplication::instance();
    Q_ASSERT(app);
    app->installEventFilter(new ButtonKeyboard(app));
    app->installEventFilter(new FileDialogFit(app));
}

} // namespace plumbrook
