/*
 * Paints one of three line-drawn icons for the text editor's controls as a QML item, in a colour
 * that can be set. Setting the kind or the colour repaints the item and emits the matching signal,
 * but only when the value differs. paint() maps a 24-unit square grid onto the item's shorter
 * side, centres it, then strokes the chosen picture and fills its arrow heads.
 */
#include "LimneryControlIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace limnery::quick {

LimneryControlIcon::LimneryControlIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Turned with the text, the picture is sampled smoothly.
    setMipmap(true);
}

void LimneryControlIcon::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
    Q_EMIT kindChanged();
}

void LimneryControlIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void LimneryControlIcon::paint(QPainter *painter)
{
    // Drawn on a 24 x 24 grid, scaled to the item.
    const double side = std::min(width(), height());
    // A zero-sized or collapsed item draws nothing, which also avoids scaling the grid by zero.
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Centres the square in the item. For example, a 48 x 30 item gives side 30, an offset of (9,
    // 0) and a scale of 1.25.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24, side / 24);
    QPen pen(m_color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    // Arrow heads are solid triangles filled in the icon colour without the pen outline, so their
    // points stay sharp instead of being rounded by the round joins.
    auto arrowHead = [painter, this](QPointF tip, QPointF back1, QPointF back2) {
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(back1);
        head.lineTo(back2);
        head.closeSubpath();
        painter->fillPath(head, m_color);
    };

    switch (m_kind) {
    case Kind::Delete:
        painter->drawLine(QPointF(4, 6), QPointF(20, 6));  // lid
        painter->drawLine(QPointF(9, 6), QPointF(10, 3));  // handle
        painter->drawLine(QPointF(10, 3), QPointF(14, 3));
        painter->drawLine(QPointF(14, 3), QPointF(15, 6));
        painter->drawPolyline(QPolygonF({QPointF(6, 6), QPointF(7.5, 21), QPointF(16.5, 21), QPointF(18, 6)}));
        painter->drawLine(QPointF(10, 10), QPointF(10.4, 17.5));
        painter->drawLine(QPointF(14, 10), QPointF(13.6, 17.5));
        break;
    case Kind::ResizeAndRotate:
        // Qt measures arcs in sixteenths of a degree. Starting at 100° and sweeping 250°
        // counter-clockwise leaves an open gap at the upper right, and the arrow head is placed
        // just past that gap.
        painter->drawArc(QRectF(3, 3, 18, 18), 100 * 16, 250 * 16);
        arrowHead(QPointF(10.2, 1.2), QPointF(13.5, 5.5), QPointF(8.2, 6.8));
        painter->drawLine(QPointF(9, 9), QPointF(15, 15));
        arrowHead(QPointF(17, 17), QPointF(12, 16), QPointF(16, 12));
        break;
    case Kind::ChangeWidth:
        painter->drawLine(QPointF(3, 5), QPointF(3, 19));
        painter->drawLine(QPointF(21, 5), QPointF(21, 19));
        painter->drawLine(QPointF(8, 12), QPointF(16, 12));
        arrowHead(QPointF(5.5, 12), QPointF(10, 8), QPointF(10, 16));
        arrowHead(QPointF(18.5, 12), QPointF(14, 8), QPointF(14, 16));
        break;
    }
}

} // namespace limnery::quick
