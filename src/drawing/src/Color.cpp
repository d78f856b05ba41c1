/*
 * Converts between a Color of four channels and its #rrggbbaa text, and also produces a QColor.
 * fromHexString strips '#' or '0x' and pads the text to eight digits with 'F', so "#ff0000"
 * becomes ff0000FF, opaque red. It then scans the digits leniently and divides each byte by 255.
 * hexString clamps each channel to a byte and formats all four as eight lowercase hex digits.
 */
#include "limnery/Color.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace limnery {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // -1 marks a non-digit, which ends the scan.
    return -1;
}

bool startsWithHexPrefix(QStringView text)
{
    return text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

// Scanner rules: skip leading whitespace, accept one 0x right before the
// digits, read digits up to the first non-digit. A run worth more than 64
// bits saturates; only the low 32 bits are used anyway.
std::uint64_t scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The 0x is skipped only when a digit follows it. For "0xg" the prefix stays, '0' is read and
    // 'x' stops the scan, giving 0.
    if (startsWithHexPrefix(text.sliced(i)) && i + 2 < text.size() && hexDigit(text[i + 2]) >= 0)
        i += 2;
    std::uint64_t value = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        // Above this value, shifting four more bits would lose the top digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            saturated = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    return saturated ? std::numeric_limits<std::uint64_t>::max() : value;
}

int byteOf(double component)
{
    // Negative values, zero and NaN all give 0.
    if (!(component > 0.0)) // also NaN
        return 0;
    if (component >= 1.0)
        return 255;
    return int(component * 255.0); // truncation towards zero
}

float unit(double component)
{
    if (!(component > 0.0))
        return 0.0f;
    return component >= 1.0 ? 1.0f : float(component);
}

} // namespace

Color Color::fromHexString(QStringView input)
{
    QString text = input.trimmed().toString();
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    if (startsWithHexPrefix(text))
        text.remove(0, 2);
    // Padding with F makes missing channels full. "abc" becomes abcFFFFF.
    while (text.size() < 8)
        text.append(u'F');
    const std::uint64_t value = scanHex(text);
    // Only the low 32 bits count. Ten digits "1122334455" give red 0x22, green 0x33, blue 0x44 and
    // alpha 0x55.
    return {double((value >> 24) & 0xff) / 255.0,
            double((value >> 16) & 0xff) / 255.0,
            double((value >> 8) & 0xff) / 255.0,
            double(value & 0xff) / 255.0};
}

QString Color::hexString() const
{
    const std::uint32_t value = std::uint32_t(byteOf(red)) << 24 | std::uint32_t(byteOf(green)) << 16
        | std::uint32_t(byteOf(blue)) << 8 | std::uint32_t(byteOf(alpha));
    return QStringLiteral("#%1").arg(value, 8, 16, QLatin1Char('0'));
}

QColor Color::toQColor() const
{
    // Each channel is clamped to [0, 1], with NaN becoming 0, before QColor receives it.
    return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(alpha));
}

} // namespace limnery
