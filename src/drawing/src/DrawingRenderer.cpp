#include "limnery/DrawingRenderer.h"

#include "DrawingRenderer_p.h"
#include "Painting_p.h"
#include "limnery/Drawing.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace limnery {

namespace {

// Refuse images beyond 2^28 pixels (1 GiB); a stored size is not checked on
// reading, and an image that cannot be made is simply no image.
constexpr double maxPixelCount = double(1 << 28);
// Below this, one pass on the calling thread costs less than bands.
constexpr std::size_t minShapesForBands = 32;

bool hasArea(QSizeF size)
{
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

double effectiveScale(double scale)
{
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

/** Device pixels, device pixel ratio 1 while painting; not cleared yet. */
std::optional<QImage> makeImage(QSizeF size, double scale)
{
    if (!hasArea(size))
        return std::nullopt;
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    if (!(width >= 1 && height >= 1) || width * height > maxPixelCount)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    return image;
}

/** A shape that may paint into the image, with the rows of the image it may touch. */
struct PlacedShape
{
    const Shape *shape;
    int top;
    int bottom; // exclusive
    double cost;
};

// Rough cost of a shape in pixels' worth of work: building and stroking its
// path costs about as much as filling this many pixels.
constexpr double shapeSetupCost = 4000;
// Each band gets at least this much work (some milliseconds, far more than
// handing a band to another thread costs): about a fifth of the cost of
// 1,000 mixed shapes at 1440x1080, which four cores paint in four bands.
constexpr double minCostPerBand = 2.5e6;
// Below this much work in all, a second thread costs more than it saves.
constexpr double minCostForBands = 2 * minCostPerBand;

/**
 * The shapes that may paint into a width x height image, in drawing order,
 * with the rows each may touch; shapes wholly outside are left out. A box
 * that cannot be trusted (not finite) counts as touching every row.
 */
void placeShapes(std::vector<PlacedShape> &placed, const std::vector<ShapePtr> &shapes, const QTransform &toDevice,
                 int width, int height)
{
    placed.clear();
    placed.reserve(shapes.size());
    for (const ShapePtr &shape : shapes) {
        // A pixel's worth of margin for antialiasing at the box's edge.
        const QRectF box = toDevice.mapRect(shape->paintedBounds()).adjusted(-1, -1, 1, 1);
        const bool finite = std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
            && std::isfinite(box.bottom());
        if (!finite) {
            placed.push_back({shape.get(), 0, height, shapeSetupCost + double(width) * height});
            continue;
        }
        if (box.right() < 0 || box.bottom() < 0 || box.left() > width || box.top() > height)
            continue;
        const int top = int(std::clamp(std::floor(box.top()), 0.0, double(height)));
        const int bottom = int(std::clamp(std::ceil(box.bottom()), 0.0, double(height)));
        const double columns = std::clamp(box.right(), 0.0, double(width)) - std::clamp(box.left(), 0.0, double(width));
        placed.push_back({shape.get(), top, bottom, shapeSetupCost + columns * (bottom - top)});
    }
}

/**
 * Row boundaries for `bands` bands: each about the same share of the work
 * (a shape's cost spread evenly over its rows), each cut moved to the row
 * near there where the imbalance plus the cost of the shapes it splits is
 * least, since a shape that crosses a cut is set up once in each band.
 * bounds[0] = 0 and bounds[bands] = height.
 */
std::vector<int> bandBounds(const std::vector<PlacedShape> &placed, int height, int bands)
{
    // Per row: the change in work density, and the change in the cost of shapes crossing the cut above it.
    std::vector<double> density(std::size_t(height) + 1, 0.0);
    std::vector<double> crossing(std::size_t(height) + 1, 0.0);
    for (const PlacedShape &p : placed) {
        const int top = std::min(p.top, height - 1);
        const int bottom = std::max(top + 1, std::min(p.bottom, height));
        const double share = p.cost / (bottom - top);
        density[std::size_t(top)] += share;
        density[std::size_t(bottom)] -= share;
        crossing[std::size_t(top) + 1] += p.cost;
        crossing[std::size_t(bottom)] -= p.cost;
    }
    std::vector<double> doneBefore(std::size_t(height) + 1, 0.0); // work in the rows above each row
    std::vector<double> crossedAt(std::size_t(height) + 1, 0.0);  // cost of the shapes a cut above each row splits
    double rate = 0;
    double crossed = 0;
    for (int row = 0; row < height; ++row) {
        rate += density[std::size_t(row)];
        crossed += crossing[std::size_t(row)];
        crossedAt[std::size_t(row)] = crossed;
        doneBefore[std::size_t(row) + 1] = doneBefore[std::size_t(row)] + rate;
    }
    const double total = doneBefore[std::size_t(height)];
    std::vector<int> bounds{0};
    const int reach = std::max(1, height / (bands * 6));
    for (int k = 1; k < bands; ++k) {
        const double target = total * k / bands;
        const int balanced = int(std::lower_bound(doneBefore.begin(), doneBefore.end(), target) - doneBefore.begin());
        // A split shape is set up in both bands: about half its cost more for each.
        const auto price = [&](int row) {
            return std::abs(doneBefore[std::size_t(row)] - target) + crossedAt[std::size_t(row)] / 2;
        };
        int best = std::clamp(balanced, bounds.back(), height);
        for (int row = std::max(bounds.back() + 1, balanced - reach); row <= std::min(height - 1, balanced + reach); ++row) {
            if (price(row) < price(best))
                best = row;
        }
        bounds.push_back(std::max(best, bounds.back()));
    }
    bounds.push_back(height);
    return bounds;
}

/** Paints the shapes that touch rows [top, bottom) into those rows only, after clearing them. */
void paintBand(QImage &image, const std::vector<PlacedShape> &placed, const QTransform &toDevice, int top, int bottom)
{
    if (top >= bottom)
        return;
    const qsizetype bytesPerLine = image.bytesPerLine();
    std::memset(image.bits() + bytesPerLine * top, 0, std::size_t(bytesPerLine) * std::size_t(bottom - top));
    // A view of the image down to the band's last row (each thread its own
    // painter), clipped to the band: the shapes land on exactly the pixels
    // they would land on in one pass over the whole image, and Qt does not
    // rasterize what lies below the view. Rows above stay in it: a view that
    // began at the band would move every coordinate, and Qt rounds some of
    // them (glyph origins) differently once they turn negative.
    QImage view(image.bits(), image.width(), bottom, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    // Frame after frame, each thread reuses the outlines it made for unchanged shapes.
    const detail::PreparedGeometryScope reuse;
    QPainter painter(&view);
    if (top > 0)
        painter.setClipRect(QRect(0, top, image.width(), bottom - top));
    painter.setTransform(toDevice);
    for (const PlacedShape &p : placed) {
        if (p.bottom > top && p.top < bottom)
            p.shape->render(painter);
    }
}

/** Every shape, in order, in one pass on the calling thread, after clearing the image. */
void paintInOnePass(QImage &image, const std::vector<ShapePtr> &shapes, const QTransform &toDevice)
{
    image.fill(Qt::transparent);
    const detail::PreparedGeometryScope reuse;
    QPainter painter(&image);
    painter.setTransform(toDevice);
    for (const ShapePtr &shape : shapes)
        shape->render(painter);
}

/**
 * Runs tasks on free threads of the global pool (never queued, so that a
 * caller that is itself a pool thread cannot deadlock) and waits for them.
 * Start and end go through one mutex, which orders them for any checker.
 */
class PoolTasks
{
public:
    ~PoolTasks()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_running == 0; });
    }

    bool tryStart(const std::function<void()> &task)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_running;
        }
        const bool started = QThreadPool::globalInstance()->tryStart([this, task] {
            {
                std::lock_guard lock(m_mutex);
            }
            task();
            std::lock_guard lock(m_mutex);
            if (--m_running == 0)
                m_finished.notify_all();
        });
        if (!started) {
            std::lock_guard lock(m_mutex);
            --m_running;
        }
        return started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_running = 0;
};

/** Holds helpers back until the bands are known. */
class Gate
{
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

/** How many threads may paint at once: the cores this process may run on, capped by the pool. */
int usableThreads()
{
    return std::max(1, std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount() + 1));
}

/**
 * Paints the placed shapes in bands of rows, one band per thread that is
 * free right now (the calling thread included); one band, on the calling
 * thread, when no other is free. A band repeats the setup of the shapes that
 * cross its edges, so the rows are cut where the work splits evenly.
 */
void paintInBands(QImage &image, const std::vector<PlacedShape> &placed, const QTransform &toDevice, int wantedBands)
{
    Gate boundsKnown;
    std::vector<int> bounds;
    // The calling thread always paints the first band, so that frame after
    // frame its shapes meet the outlines that thread prepared for them.
    std::atomic<int> nextBand{1};
    int bands = 1;
    const auto paintBands = [&] {
        for (int band = nextBand++; band < bands; band = nextBand++)
            paintBand(image, placed, toDevice, bounds[std::size_t(band)], bounds[std::size_t(band) + 1]);
    };
    PoolTasks helpers; // destroyed first: waits for every helper
    while (bands < wantedBands && helpers.tryStart([&] {
        boundsKnown.wait();
        paintBands();
    }))
        ++bands;
    bounds = bandBounds(placed, image.height(), bands);
    boundsKnown.open();
    paintBand(image, placed, toDevice, bounds[0], bounds[1]);
    paintBands();
}

} // namespace

namespace detail {

void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale, PaintMethod method)
{
    const QSizeF size = drawing.size();
    const QTransform toDevice = QTransform::fromScale(scale * target.width() / size.width(),
                                                      scale * target.height() / size.height());
    // One thread paints alone: shapes outside the image cost it less than placing every shape does.
    // Its gain (1,000 new mixed shapes every paint, one pinned core): 1% less CPU.
    const int threads = usableThreads();
    if (method == PaintMethod::Direct || threads == 1) {
        paintInOnePass(image, drawing.shapes(), toDevice);
        return;
    }
    // Reused by the next paint on this thread.
    thread_local std::vector<PlacedShape> placed;
    placeShapes(placed, drawing.shapes(), toDevice, image.width(), image.height());
    int bands = 1;
    if (method == PaintMethod::Banded) {
        bands = threads;
    } else if (placed.size() >= minShapesForBands) {
        double total = 0;
        for (const PlacedShape &p : placed)
            total += p.cost;
        if (total >= minCostForBands)
            bands = std::clamp(int(total / minCostPerBand), 1, threads);
    }
    if (bands == 1) {
        placed.clear();
        paintInOnePass(image, drawing.shapes(), toDevice);
        return;
    }
    paintInBands(image, placed, toDevice, bands);
    placed.clear();
}

} // namespace detail
void drawShapes(QPainter &painter, const Drawing &drawing, QSizeF targetSize)
{
    const QSizeF size = drawing.size();
    if (!hasArea(size) || !hasArea(targetSize))
        return;
    painter.save();
    painter.scale(targetSize.width() / size.width(), targetSize.height() / size.height());
    for (const ShapePtr &shape : drawing.shapes())
        shape->render(painter);
    painter.restore();
}

std::optional<QImage> render(const Drawing &drawing, std::optional<QSizeF> size, double scale)
{
    if (!hasArea(drawing.size()))
        return std::nullopt;
    const QSizeF target = size.value_or(drawing.size());
    const double s = effectiveScale(scale);
    std::optional<QImage> image = makeImage(target, s);
    if (!image)
        return std::nullopt;
    detail::paintShapes(*image, drawing, target, s, detail::PaintMethod::Automatic);
    image->setDevicePixelRatio(s);
    return image;
}

std::optional<QImage> renderOver(const Drawing &drawing, const QImage &image, double scale)
{
    if (image.isNull())
        return render(drawing, std::nullopt, scale);
    if (!hasArea(drawing.size()))
        return std::nullopt;
    const QSizeF target = image.deviceIndependentSize();
    const std::optional<QImage> shapes = render(drawing, target, scale);
    if (!shapes)
        return std::nullopt;
    std::optional<QImage> result = makeImage(target, effectiveScale(scale));
    if (!result)
        return std::nullopt;
    result->fill(Qt::transparent);
    result->setDevicePixelRatio(effectiveScale(scale));
    QPainter painter(&*result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
    painter.drawImage(QPointF(0, 0), *shapes);
    painter.end();
    return result;
}

} // namespace limnery
