#pragma once

#include <QFont>
#include <QString>

namespace limnery {

/**
 * The one place that turns a stored font name into a QFont, shared by text
 * rendering and measuring. A name the system has (fontconfig, through
 * QFontDatabase) resolves to that family; any other name, and no name, to the
 * engine's bundled font (DejaVu Sans).
 * Sizes are in drawing units (one point is one unit at scale 1), independent
 * of any screen's or image's DPI when used through TextLayout.
 *
 * Thread-safe: the bundled font is registered once, on first use, from any
 * thread. Needs a QGuiApplication (any platform plugin, offscreen included);
 * without one, isAvailable() is false and text is neither drawn nor measured.
 */
class FontResolver
{
public:
    static QString bundledFamily();
    static bool isAvailable();
    /** The family a stored name is drawn in: the name when the system has it, else the bundled one. */
    static QString family(const QString &name);
    /** The font for a stored name at a size in points; unknown names are no error. */
    static QFont font(const QString &name, double size);
};

} // namespace limnery
