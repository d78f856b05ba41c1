#include "platform/desktop/AppStyle.h"

#include "platform/desktop/ButtonKeyboard.h"

#include <QCoreApplication>
#include <QQuickStyle>

namespace plumbrook {

void applyAppStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    auto *app = QCoreApplication::instance();
    Q_ASSERT(app);
    app->installEventFilter(new ButtonKeyboard(app));
}

} // namespace plumbrook
