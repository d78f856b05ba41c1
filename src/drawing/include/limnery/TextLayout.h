#pragma once

#include "limnery/Color.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace limnery {

/**
 * Lays text out in the resolved font within a width: line breaks in the text
 * are kept, lines wrap at word boundaries, a word wider than the width
 * breaks anywhere, and tabs stop every tabStopDistance units. The same layout
 * measures a text box and draws it, so a box sized by size() holds exactly
 * what draw() paints. Reentrant.
 */
class TextLayout
{
public:
    /** The distance between tab stops, in drawing units whatever the screen: the text editor's too. */
    static constexpr double tabStopDistance = 60;

    TextLayout(const QString &text, const QString &fontName, double fontSize, double width);
    ~TextLayout();
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;

    /** Width of the widest line and the height of all lines; an empty text has the height of one line. */
    QSizeF size() const;
    int lineCount() const;
    /** The text of each line, its line break left out. */
    QStringList lines() const;
    /** Draws the lines that fit within maxHeight, the first line's top at topLeft. */
    void draw(QPainter &painter, QPointF topLeft, double maxHeight, const Color &color) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace limnery
