#include "Painting_p.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>
#include <vector>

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

namespace {

// Past this many path elements (outlines and their sources, 24 bytes each) a
// thread's cache keeps only what the last scope used: about twice what 1,000
// mixed shapes need.
constexpr qsizetype maxCachedElements = qsizetype(1) << 18;

std::uint64_t mix(std::uint64_t hash, std::uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// A stroke's key: its pen, its element count and at most ten of its
// elements. Paths that share a key are told apart by their elements.
std::uint64_t hashOf(const QPainterPath &path, const QPen &pen)
{
    std::uint64_t hash = mix(bits(pen.widthF()), std::uint64_t(pen.capStyle()) << 8 | std::uint64_t(pen.joinStyle()));
    hash = mix(mix(hash, bits(pen.miterLimit())), std::uint64_t(path.elementCount()));
    const int n = path.elementCount();
    const auto add = [&](int i) {
        const QPainterPath::Element e = path.elementAt(i);
        hash = mix(mix(mix(hash, std::uint64_t(e.type)), bits(e.x)), bits(e.y));
    };
    for (int i = 0; i < n; i += std::max(1, n / 8))
        add(i);
    add(n - 1);
    return hash;
}

bool sameElements(const QPainterPath &l, const QPainterPath &r)
{
    if (l.elementCount() != r.elementCount())
        return false;
    for (int i = 0, n = l.elementCount(); i < n; ++i) {
        const QPainterPath::Element a = l.elementAt(i);
        const QPainterPath::Element b = r.elementAt(i);
        if (a.type != b.type || bits(a.x) != bits(b.x) || bits(a.y) != bits(b.y))
            return false;
    }
    return true;
}

struct StrokeEntry
{
    QPainterPath source;
    double width;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
    double miterLimit;
    QPainterPath outline;
    std::uint64_t lastUsed;
};

/** One thread's prepared geometry; only that thread touches it. */
struct PreparedGeometry
{
    int depth = 0;
    std::uint64_t scope = 0;
    qsizetype elements = 0;
    std::unordered_multimap<std::uint64_t, StrokeEntry> strokes;
    // The keys of the strokes painted in this scope, and sorted, in the one before. Only a stroke
    // painted in both gets an outline kept, and only such a stroke looks for one: a drawing that
    // changes every frame pays a key and a binary search per stroke, and keeps nothing.
    // Its gain over hashed sets looked up in turn (1,000 new mixed shapes every paint, one pinned core): 1.5% less CPU.
    std::vector<std::uint64_t> strokedNow;
    std::vector<std::uint64_t> strokedBefore;

    void begin()
    {
        ++scope;
        std::sort(strokedNow.begin(), strokedNow.end());
        std::swap(strokedNow, strokedBefore);
        strokedNow.clear();
    }

    void trim()
    {
        if (elements <= maxCachedElements)
            return;
        for (auto it = strokes.begin(); it != strokes.end();) {
            if (it->second.lastUsed == scope) {
                ++it;
                continue;
            }
            elements -= it->second.source.elementCount() + it->second.outline.elementCount();
            it = strokes.erase(it);
        }
        if (elements > maxCachedElements) {
            strokes.clear();
            elements = 0;
        }
    }
};

PreparedGeometry &prepared()
{
    thread_local PreparedGeometry geometry;
    return geometry;
}

/**
 * Whether QPainter::strokePath would fill exactly the outline that
 * QPainterPathStroker makes: a solid pen wider than a device pixel (thinner
 * ones take Qt's cosmetic stroker), with no scaling, rotation or device pixel
 * ratio in between (Qt flattens curves for the device scale, the path stroker
 * for a scale of one).
 */
bool outlineMatchesStroke(const QPainter &painter, const QPen &pen)
{
    return pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1 && std::isfinite(pen.widthF())
        && pen.brush().style() == Qt::SolidPattern && painter.combinedTransform().type() <= QTransform::TxTranslate
        && painter.device() && painter.device()->devicePixelRatio() == 1;
}

} // namespace

PreparedGeometryScope::PreparedGeometryScope()
{
    PreparedGeometry &geometry = prepared();
    if (geometry.depth++ == 0)
        geometry.begin();
}

PreparedGeometryScope::~PreparedGeometryScope()
{
    PreparedGeometry &geometry = prepared();
    if (--geometry.depth == 0)
        geometry.trim();
}

void strokePath(QPainter &painter, const QPainterPath &path, const QPen &pen)
{
    PreparedGeometry &geometry = prepared();
    if (geometry.depth == 0 || path.isEmpty() || !outlineMatchesStroke(painter, pen)) {
        painter.strokePath(path, pen);
        return;
    }
    const std::uint64_t hash = hashOf(path, pen);
    geometry.strokedNow.push_back(hash);
    if (!std::binary_search(geometry.strokedBefore.begin(), geometry.strokedBefore.end(), hash)) {
        painter.strokePath(path, pen);
        return;
    }
    const auto [first, last] = geometry.strokes.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        StrokeEntry &entry = it->second;
        if (entry.width == pen.widthF() && entry.cap == pen.capStyle() && entry.join == pen.joinStyle()
            && entry.miterLimit == pen.miterLimit() && sameElements(entry.source, path)) {
            entry.lastUsed = geometry.scope;
            painter.fillPath(entry.outline, pen.brush());
            return;
        }
    }
    const QPainterPath outline = QPainterPathStroker(pen).createStroke(path);
    geometry.elements += path.elementCount() + outline.elementCount();
    geometry.strokes.emplace(hash, StrokeEntry{path, pen.widthF(), pen.capStyle(), pen.joinStyle(), pen.miterLimit(),
                                               outline, geometry.scope});
    painter.fillPath(outline, pen.brush());
}

} // namespace limnery::detail
