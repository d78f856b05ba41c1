/*
 * Picks the font family for text: a requested family that the font database knows is used,
 * otherwise the bundled DejaVu Sans, registered from Qt resources once per process. Without a
 * QGuiApplication the font database is never touched and the bundled family name is returned as
 * is.
 */
#include "limnery/FontResolver.h"

#include "Logging_p.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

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
    // A failure is logged and the expected family name is returned anyway.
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
    // call_once registers the font once even when threads ask at the same time; later calls return
    // the stored name.
    std::call_once(once, [] { family = registerBundledFont(); });
    return family;
}

QString FontResolver::family(const QString &name)
{
    const QString bundled = bundledFamily();
    if (name.isEmpty() || !isAvailable())
        return bundled;
    // Asked for every text shape painted: the answer is kept per name.
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    QMutexLocker locker(&mutex);
    const auto known = resolved.constFind(name);
    if (known != resolved.cend())
        return *known;
    // An unknown name maps to the bundled family, and that answer is cached too, so a font
    // installed later is not picked up for that name.
    const QString family = QFontDatabase::hasFamily(name) ? name : bundled;
    resolved.insert(name, family);
    return family;
}

QFont FontResolver::font(const QString &name, double size)
{
    // Layout and painting both come here, so text is measured in the font it is drawn in.
    QFont font(family(name));
    if (size > 0)
        font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace limnery
