/*
 * A text shape that lays its text out afresh on each render, wrapped to the width of its stored
 * bounding rect. Lines that pass the rect's height are left out, and the text is painted in its
 * fill colour. Font and colour defaults come from defaultFontName and the user settings.
 */
#include "limnery/TextShape.h"

#include "Equality_p.h"
#include "Painting_p.h"
#include "limnery/TextLayout.h"
#include "limnery/UserSettings.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace limnery {

TextShape::TextShape()
    : m_fontName(defaultFontName())
{
}

QRectF TextShape::ownPaintedBounds() const
{
    // Glyphs may overhang their line box a little (accents, italic shapes),
    // and a line holds at least one glyph even in a box narrower than it.
    const double em = m_fontSize > 0 && std::isfinite(m_fontSize) ? m_fontSize : 0.0;
    const QRectF box = m_boundingRect.normalized();
    const double reach = em / 2 + 1;
    // With font size 12 and a box 20 wide, reach is 7 and narrow is 36 - 20 = 16. The box
    // therefore grows by 23 on each side and by 7 above and below.
    const double narrow = std::max(0.0, 3 * em - box.width());
    return box.adjusted(-reach - narrow, -reach, reach + narrow, reach);
}

void TextShape::render(QPainter &painter) const
{
    // Nothing is drawn while the text is being edited, or when the rect lacks a positive width or
    // height.
    if (m_isBeingEdited || !(m_boundingRect.width() > 0) || !(m_boundingRect.height() > 0))
        return;
    transform().begin(painter);
    detail::prepare(painter);
    const TextLayout layout(m_text, m_fontName, m_fontSize, m_boundingRect.width());
    layout.draw(painter, m_boundingRect.topLeft(), m_boundingRect.height(), m_fillColor);
    ShapeTransform::end(painter);
}

void TextShape::applyUserSettings(const UserSettings &settings)
{
    // The text colour comes from the stroke colour setting, falling back to black.
    m_fillColor = settings.strokeColor().value_or(colors::black);
    m_fontName = settings.fontName();
    m_fontSize = settings.fontSize();
}

bool TextShape::equals(const Shape &other) const
{
    if (!Shape::equals(other))
        return false;
    const auto &o = static_cast<const TextShape &>(other);
    return m_text == o.m_text && m_fontName == o.m_fontName && m_fontSize == o.m_fontSize
        && m_fillColor == o.m_fillColor && m_explicitWidth == o.m_explicitWidth
        && detail::same(m_boundingRect, o.m_boundingRect);
}

} // namespace limnery
