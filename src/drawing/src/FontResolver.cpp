#include "limnery/FontResolver.h"

#include "Logging_p.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initBundledFontResource()
{
    Q_INIT_RESOURCE(limnery_fonts);
}

namespace limnery {

namespace {

const QString bundledFontPath = QStringLiteral(":/limnery/fonts/DejaVuSans.ttf");
const QString bundledFontFamily = QStringLiteral("DejaVu Sans");

QString registerBundledFont()
{
    initBundledFontResource();
    QFile file(bundledFontPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLimnery) << "The bundled font is missing:" << bundledFontPath;
        return bundledFontFamily;
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(lcLimnery) << "The bundled font could not be registered";
        return bundledFontFamily;
    }
    return families.first();
}

} // namespace

bool FontResolver::isAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QString FontResolver::bundledFamily()
{
    if (!isAvailable())
        return bundledFontFamily;
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] { family = registerBundledFont(); });
    return family;
}

QFont FontResolver::font(const QString &name, double size)
{
    // Every name maps to the bundled family: the same text must lay out alike
    // on the canvas, in thumbnails and in reports, on any machine.
    Q_UNUSED(name);
    QFont font(bundledFamily());
    if (size > 0)
        font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace limnery
