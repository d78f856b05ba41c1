#include "Painting_p.h"

#include "limnery/TextLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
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

bool strokeHidesFillEdge(const QPainter &painter, const QPen &pen)
{
    // Round joins cover everything within half the width of a closed
    // outline. Five device pixels leave a pixel and a half each way for the
    // fill's edge pixels and a pixel for the flattening of the stroke's curves
    // and of the outline's.
    constexpr double minDeviceWidth = 5;
    if (pen.style() != Qt::SolidLine || pen.joinStyle() != Qt::RoundJoin || pen.isCosmetic()
        || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255 || !std::isfinite(pen.widthF()))
        return false;
    // Painted over in place by an opaque stroke: only the raster engine, at full opacity.
    if (painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster || !painter.device()
        || painter.device()->devicePixelRatio() < 1)
        return false;
    const QTransform t = painter.combinedTransform();
    if (t.type() > QTransform::TxRotate)
        return false;
    const double scale = std::min(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    return pen.widthF() * scale >= minDeviceWidth;
}

namespace {

// Past this many path elements (outlines and their sources, 24 bytes each) a
// thread's cache keeps only what the last scope used: about twice what 1,000
// mixed shapes need.
constexpr qsizetype maxCachedElements = qsizetype(1) << 18;
constexpr std::size_t maxCachedLayouts = 1024;

std::uint64_t mix(std::uint64_t hash, std::uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

std::uint64_t hashOf(const QPainterPath &path, const QPen &pen)
{
    std::uint64_t hash = mix(bits(pen.widthF()), std::uint64_t(pen.capStyle()) << 8 | std::uint64_t(pen.joinStyle()));
    hash = mix(hash, bits(pen.miterLimit()));
    for (int i = 0, n = path.elementCount(); i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        hash = mix(mix(mix(hash, std::uint64_t(e.type)), bits(e.x)), bits(e.y));
    }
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

/** Which stroke of which shape. */
struct OwnedStrokeKey
{
    const void *owner;
    int part;
    bool operator==(const OwnedStrokeKey &) const = default;
};

struct OwnedStrokeKeyHash
{
    std::size_t operator()(const OwnedStrokeKey &key) const
    {
        return std::size_t(mix(std::uint64_t(reinterpret_cast<std::uintptr_t>(key.owner)), std::uint64_t(key.part)));
    }
};

/** The outline of a shape's stroke, with the numbers its path was made from. */
struct OwnedStroke
{
    std::vector<std::uint64_t> geometry; // the numbers' bits
    double width = 0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 0;
    QPainterPath outline;
    std::uint64_t lastUsed = 0; // 0: never made
};

// Sizes by their bits, so that even a NaN finds its entry again.
using LayoutKey = std::tuple<QString, QString, std::uint64_t, std::uint64_t>;

struct LayoutKeyHash
{
    std::size_t operator()(const LayoutKey &key) const
    {
        return std::size_t(mix(mix(mix(qHash(std::get<0>(key)), qHash(std::get<1>(key))), std::get<2>(key)),
                               std::get<3>(key)));
    }
};

struct LayoutEntry
{
    std::shared_ptr<const TextLayout> layout;
    std::uint64_t lastUsed;
};

/** One thread's prepared geometry; only that thread touches it. */
struct PreparedGeometry
{
    int depth = 0;
    std::uint64_t scope = 0;
    qsizetype elements = 0;
    std::unordered_multimap<std::uint64_t, StrokeEntry> strokes;
    std::unordered_map<OwnedStrokeKey, OwnedStroke, OwnedStrokeKeyHash> owned;
    std::unordered_map<LayoutKey, LayoutEntry, LayoutKeyHash> layouts;

    void trim()
    {
        if (elements > maxCachedElements) {
            for (auto it = strokes.begin(); it != strokes.end();) {
                if (it->second.lastUsed == scope) {
                    ++it;
                    continue;
                }
                elements -= it->second.source.elementCount() + it->second.outline.elementCount();
                it = strokes.erase(it);
            }
            for (auto it = owned.begin(); it != owned.end();) {
                if (it->second.lastUsed == scope) {
                    ++it;
                    continue;
                }
                elements -= qsizetype(it->second.geometry.size()) + it->second.outline.elementCount();
                it = owned.erase(it);
            }
            if (elements > maxCachedElements) {
                strokes.clear();
                owned.clear();
                elements = 0;
            }
        }
        if (layouts.size() > maxCachedLayouts) {
            std::erase_if(layouts, [&](const auto &item) { return item.second.lastUsed != scope; });
            if (layouts.size() > maxCachedLayouts)
                layouts.clear();
        }
    }
};

PreparedGeometry &prepared()
{
    thread_local PreparedGeometry geometry;
    return geometry;
}

// Qt's raster engine flattens curves to within this distance of a device
// pixel (scaled by the Manhattan length of the chord) when it fills a path
// with no scaling.
constexpr double flatness = 0.25;
// How often Qt halves a curve at most while flattening it.
constexpr int maxHalvings = 9;

struct Cubic
{
    QPointF p1, p2, p3, p4;
};

QPointF midpoint(QPointF a, QPointF b)
{
    return QPointF((a.x() + b.x()) * .5, (a.y() + b.y()) * .5);
}

/**
 * Appends the curve from the path's current position as the very lines the
 * raster engine would make of it: the same halving, the same test, the
 * same arithmetic, so that filling the lines covers exactly the pixels that
 * filling the curve does, without flattening it again on every paint.
 */
void appendFlattened(QPainterPath &flat, const Cubic &curve)
{
    std::array<Cubic, maxHalvings + 1> stack;
    std::array<int, maxHalvings + 1> levels;
    stack[0] = curve;
    levels[0] = maxHalvings;
    int top = 0;
    while (top >= 0) {
        const Cubic &b = stack[std::size_t(top)];
        const double dy = b.p4.y() - b.p1.y();
        const double dx = b.p4.x() - b.p1.x();
        double l = std::abs(dx) + std::abs(dy);
        double d;
        if (l > 1.) {
            d = std::abs(dx * (b.p1.y() - b.p2.y()) - dy * (b.p1.x() - b.p2.x()))
                + std::abs(dx * (b.p1.y() - b.p3.y()) - dy * (b.p1.x() - b.p3.x()));
        } else {
            d = std::abs(b.p1.x() - b.p2.x()) + std::abs(b.p1.y() - b.p2.y()) + std::abs(b.p1.x() - b.p3.x())
                + std::abs(b.p1.y() - b.p3.y());
            l = 1.;
        }
        if (d < flatness * l || levels[std::size_t(top)] == 0) {
            flat.lineTo(b.p4);
            --top;
            continue;
        }
        // The second half stays in place below the first, which is done next.
        const QPointF m12 = midpoint(b.p1, b.p2);
        const QPointF m23 = midpoint(b.p2, b.p3);
        const QPointF m34 = midpoint(b.p3, b.p4);
        const QPointF m123 = midpoint(m12, m23);
        const QPointF m234 = midpoint(m23, m34);
        const QPointF mid = midpoint(m123, m234);
        const Cubic first{b.p1, m12, m123, mid};
        const Cubic second{mid, m234, m34, b.p4};
        const int level = levels[std::size_t(top)] - 1;
        stack[std::size_t(top)] = second;
        levels[std::size_t(top)] = level;
        stack[std::size_t(top) + 1] = first;
        levels[std::size_t(top) + 1] = level;
        ++top;
    }
}

/** The path with every curve replaced by the lines the raster engine fills in its place. */
QPainterPath flattened(const QPainterPath &path)
{
    QPainterPath flat;
    flat.setFillRule(path.fillRule());
    for (int i = 0, n = path.elementCount(); i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            flat.moveTo(e);
            break;
        case QPainterPath::LineToElement:
            flat.lineTo(e);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < n && i > 0) {
                const QPainterPath::Element start = path.elementAt(i - 1);
                appendFlattened(flat, {start, e, path.elementAt(i + 1), path.elementAt(i + 2)});
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return flat;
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
        ++geometry.scope;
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
    const QPainterPath outline = flattened(QPainterPathStroker(pen).createStroke(path));
    geometry.elements += path.elementCount() + outline.elementCount();
    geometry.strokes.emplace(hash, StrokeEntry{path, pen.widthF(), pen.capStyle(), pen.joinStyle(), pen.miterLimit(),
                                               outline, geometry.scope});
    painter.fillPath(outline, pen.brush());
}

void strokePath(QPainter &painter, const void *owner, int part, std::span<const double> geometry, const QPen &pen,
                const std::function<QPainterPath()> &build)
{
    PreparedGeometry &prep = prepared();
    if (prep.depth == 0 || !outlineMatchesStroke(painter, pen)) {
        const QPainterPath path = build();
        if (!path.isEmpty())
            painter.strokePath(path, pen);
        return;
    }
    OwnedStroke &entry = prep.owned[OwnedStrokeKey{owner, part}];
    const bool same = entry.lastUsed != 0 && entry.width == pen.widthF() && entry.cap == pen.capStyle()
        && entry.join == pen.joinStyle() && entry.miterLimit == pen.miterLimit()
        && std::equal(geometry.begin(), geometry.end(), entry.geometry.begin(), entry.geometry.end(),
                      [](double value, std::uint64_t kept) { return bits(value) == kept; });
    if (!same) {
        prep.elements -= qsizetype(entry.geometry.size()) + entry.outline.elementCount();
        entry.geometry.resize(geometry.size());
        std::transform(geometry.begin(), geometry.end(), entry.geometry.begin(), bits);
        entry.width = pen.widthF();
        entry.cap = pen.capStyle();
        entry.join = pen.joinStyle();
        entry.miterLimit = pen.miterLimit();
        const QPainterPath path = build();
        entry.outline = path.isEmpty() ? QPainterPath() : flattened(QPainterPathStroker(pen).createStroke(path));
        prep.elements += qsizetype(entry.geometry.size()) + entry.outline.elementCount();
    }
    entry.lastUsed = prep.scope;
    if (!entry.outline.isEmpty())
        painter.fillPath(entry.outline, pen.brush());
}

std::shared_ptr<const TextLayout> textLayout(const QString &text, const QString &fontName, double fontSize,
                                             double width)
{
    PreparedGeometry &geometry = prepared();
    if (geometry.depth == 0)
        return std::make_shared<const TextLayout>(text, fontName, fontSize, width);
    LayoutEntry &entry = geometry.layouts[LayoutKey{text, fontName, bits(fontSize), bits(width)}];
    if (!entry.layout)
        entry.layout = std::make_shared<const TextLayout>(text, fontName, fontSize, width);
    entry.lastUsed = geometry.scope;
    return entry.layout;
}

} // namespace limnery::detail
