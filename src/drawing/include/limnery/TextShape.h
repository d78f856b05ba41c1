#pragma once

#include "limnery/Shape.h"

namespace limnery {

/**
 * Text in one font, size and colour, laid out in a box and placed by its
 * transform ("Text"). The text tool keeps the box centred on the shape's
 * origin, shifted 2 points right, so that it lies around the translation.
 */
class TextShape final : public Shape
{
public:
    static constexpr ShapeKind staticKind = ShapeKind::Text;
    static constexpr double defaultFontSize = 24.0;
    static QString defaultFontName() { return QStringLiteral("Helvetica Neue"); }

    TextShape();

    ShapeKind kind() const override { return staticKind; }

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    const QString &fontName() const { return m_fontName; }
    void setFontName(const QString &name) { m_fontName = name; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    /** The colour of the letters. */
    Color fillColor() const { return m_fillColor; }
    void setFillColor(Color color) { m_fillColor = color; }
    /** A wrapping width fixed by the user; none: the box takes the width of the text. */
    std::optional<double> explicitWidth() const { return m_explicitWidth; }
    void setExplicitWidth(std::optional<double> width) { m_explicitWidth = width; }
    /** While true the shape is not drawn (the editor shows it); never stored. */
    bool isBeingEdited() const { return m_isBeingEdited; }
    void setBeingEdited(bool editing) { m_isBeingEdited = editing; }

    /** The stored text box in the shape's own coordinates. */
    QRectF boundingRect() const override { return m_boundingRect; }
    void setBoundingRect(const QRectF &rect) { m_boundingRect = rect; }

    /** Lays the text out in the box from its top left (see TextLayout); lines below the box are cut off. */
    void render(QPainter &painter) const override;
    /** Letter colour from the stroke colour (black when none), font name and size; the box is not recomputed. */
    void applyUserSettings(const UserSettings &settings) override;
    /** Every stored field; isBeingEdited is not compared. */
    bool equals(const Shape &other) const override;

protected:
    QRectF ownPaintedBounds() const override;

private:
    QString m_text;
    QString m_fontName;
    double m_fontSize = defaultFontSize;
    Color m_fillColor = colors::black;
    std::optional<double> m_explicitWidth;
    bool m_isBeingEdited = false;
    QRectF m_boundingRect;
};

} // namespace limnery
