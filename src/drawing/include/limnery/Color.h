#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

namespace limnery {

/**
 * An RGBA colour kept as four doubles, so that a colour read from its text
 * writes back the same text. Components are 0...1 for the colours the engine
 * writes; QColor (16 bits per channel) is only made for painting.
 */
struct Color
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    /** Reads "#rrggbbaa" and the tolerant forms around it; never fails (unreadable text gives transparent black). */
    static Color fromHexString(QStringView text);
    /** "#" and eight lower-case hex digits (red, green, blue, alpha), each component truncated from x * 255. */
    QString hexString() const;

    /** For painting: components clamped to 0...1, NaN as 0. */
    QColor toQColor() const;
    Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }

    friend constexpr bool operator==(const Color &, const Color &) = default;
};

/** Named colours the engine starts shapes and settings with. */
namespace colors {
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color clear{0, 0, 0, 0};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color blue{0, 0, 1, 1};
inline constexpr Color yellow{1, 1, 0, 1};
} // namespace colors

} // namespace limnery
