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

void UserSettings::setStrokeColor(std::optional<Color> color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    if (auto delegate = m_delegate.lock())
        delegate->userSettingsDidChangeStrokeColor(*this, color);
}

void UserSettings::setFillColor(std::optional<Color> color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    if (auto delegate = m_delegate.lock())
        delegate->userSettingsDidChangeFillColor(*this, color);
}

void UserSettings::setStrokeWidth(double width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    if (auto delegate = m_delegate.lock())
        delegate->userSettingsDidChangeStrokeWidth(*this, width);
}

void UserSettings::setFontName(const QString &name)
{
    if (name == m_fontName)
        return;
    m_fontName = name;
    if (auto delegate = m_delegate.lock())
        delegate->userSettingsDidChangeFontName(*this, name);
}

void UserSettings::setFontSize(double size)
{
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    if (auto delegate = m_delegate.lock())
        delegate->userSettingsDidChangeFontSize(*this, size);
}

} // namespace limnery
