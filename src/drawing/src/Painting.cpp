#include "Painting_p.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace limnery::detail {

namespace {

// A miter limit of 10, as the original drawing system used.
constexpr double miterLimit = 10.0;

Qt::PenCapStyle capFor(std::int32_t code)
{
    switch (code) {
    case lineCap::butt:
        return Qt::FlatCap;
    case lineCap::square:
        return Qt::SquareCap;
    default:
        return Qt::RoundCap;
    }
}

Qt::PenJoinStyle joinFor(std::int32_t code)
{
    switch (code) {
    case lineJoin::miter:
        return Qt::SvgMiterJoin; // falls back to a bevel beyond the limit
    case lineJoin::bevel:
        return Qt::BevelJoin;
    default:
        return Qt::RoundJoin;
    }
}

// Qt measures dashes in pen widths and wants an even number of positive
// entries; stored dashes are absolute lengths of any count. A pattern that
// cannot be drawn (negative entries, nothing to draw) strokes solid.
bool applyDash(QPen &pen, double width, double phase, const std::vector<double> &lengths)
{
    if (lengths.empty())
        return false;
    double total = 0;
    for (double length : lengths) {
        if (!(length >= 0) || !std::isfinite(length))
            return false;
        total += length;
    }
    if (!(total > 0) || !std::isfinite(total))
        return false;
    const double unit = width > 0 ? width : 1.0;
    QList<qreal> pattern;
    pattern.reserve(qsizetype(lengths.size() * 2));
    for (int pass = 0; pass < (lengths.size() % 2 == 0 ? 1 : 2); ++pass) {
        for (double length : lengths)
            pattern.append(length / unit);
    }
    pen.setDashPattern(pattern);
    pen.setDashOffset(std::isfinite(phase) ? phase / unit : 0.0);
    return true;
}

} // namespace

QPen solidPen(const Color &color, double width, std::int32_t capStyle, std::int32_t joinStyle)
{
    QPen pen(color.toQColor());
    pen.setWidthF(std::max(0.0, width));
    pen.setCapStyle(capFor(capStyle));
    pen.setJoinStyle(joinFor(joinStyle));
    pen.setMiterLimit(miterLimit);
    return pen;
}

QPen strokePen(const Color &color, double width, const LineStyle &style)
{
    QPen pen = solidPen(color, width, style.capStyle, style.joinStyle);
    if (style.isDashed())
        applyDash(pen, width, *style.dashPhase, *style.dashLengths);
    return pen;
}

double strokeReach(double width, const LineStyle &style)
{
    double factor = 1.0;
    if (style.joinStyle == lineJoin::miter)
        factor = miterLimit;
    else if (style.capStyle == lineCap::square)
        factor = std::numbers::sqrt2;
    return std::abs(width) / 2 * factor + 1;
}

QRectF boundsOf(std::initializer_list<QPointF> points)
{
    double minX = points.begin()->x();
    double minY = points.begin()->y();
    double maxX = minX;
    double maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace limnery::detail
