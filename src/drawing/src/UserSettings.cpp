/*
 * Keeps the user's stroke, fill, width and font settings; each setter reports a real change to the
 * delegate through one shared helper.
 */
#include "limnery/UserSettings.h"

namespace limnery {

UserSettings::UserSettings(std::optional<Color> strokeColor,
                           std::optional<Color> fillColor,
                           double strokeWidth,
                           QString fontName,
                           double fontSize)
    : m_strokeColor(strokeColor)
    , m_fillColor(fillColor)
    , m_strokeWidth(strokeWidth)
    , m_fontName(std::move(fontName))
    , m_fontSize(fontSize)
{
}

// notify is a pointer to a delegate member function, so one body serves every setter. An equal
// value returns before the write and makes no call, so setFontSize(14) twice notifies once. The
// delegate receives the stored field.
template <typename T, typename Arg>
void UserSettings::assign(T &field, const T &value, void (UserSettingsDelegate::*notify)(UserSettings &, Arg))
{
    if (value == field)
        return;
    field = value;
    if (auto delegate = m_delegate.lock())
        ((*delegate).*notify)(*this, field);
}

void UserSettings::setStrokeColor(std::optional<Color> color)
{
    assign(m_strokeColor, color, &UserSettingsDelegate::userSettingsDidChangeStrokeColor);
}

void UserSettings::setFillColor(std::optional<Color> color)
{
    assign(m_fillColor, color, &UserSettingsDelegate::userSettingsDidChangeFillColor);
}

void UserSettings::setStrokeWidth(double width)
{
    assign(m_strokeWidth, width, &UserSettingsDelegate::userSettingsDidChangeStrokeWidth);
}

void UserSettings::setFontName(const QString &name)
{
    assign(m_fontName, name, &UserSettingsDelegate::userSettingsDidChangeFontName);
}

void UserSettings::setFontSize(double size)
{
    assign(m_fontSize, size, &UserSettingsDelegate::userSettingsDidChangeFontSize);
}

} // namespace limnery
