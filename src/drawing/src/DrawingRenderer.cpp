#include "limnery/DrawingRenderer.h"

#include "DrawingRenderer_p.h"
#include "Painting_p.h"
#include "limnery/Drawing.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

/**
 * Pixel memory for rendered images, handed back when the last copy of an
 * image goes: the next image of the same size reuses it rather than mapping
 * fresh pages (and faulting each one in). Keeps at most a few blocks.
 */
class ImageMemory
{
public:
    static ImageMemory &shared()
    {
        // Never destroyed: an image may outlive every other static.
        static auto *memory = new ImageMemory;
        return *memory;
    }

    /** A block with room for `bytes` of pixels, and whether they are all zero already. */
    std::pair<uchar *, bool> take(std::size_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (sizeOf(*it) == bytes) {
                    uchar *block = *it;
                    m_free.erase(it);
                    m_kept -= bytes;
                    return {block, false};
                }
            }
        }
        uchar *block = allocate(bytes + header);
        if (block)
            std::memcpy(block, &bytes, sizeof bytes);
        return {block, true};
    }

    static uchar *pixels(uchar *block) { return block + header; }

    /** The cleanup of an image made on a block. */
    static void release(void *block) { shared().give(static_cast<uchar *>(block)); }

private:
    static constexpr std::size_t header = 64; // the block's size, and alignment for the pixels
    static constexpr std::size_t maxBlocks = 2;
    static constexpr std::size_t maxKept = std::size_t(48) << 20;

    /** Zeroed memory (transparent with no clearing pass of our own), freed with std::free. */
    static uchar *allocate(std::size_t bytes)
    {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Shapes touch rows all over the image, each row on pages of its
        // own: in huge pages the lookups of those pages stay cached.
        constexpr std::size_t hugePage = std::size_t(2) << 20;
        if (bytes >= hugePage) {
            const std::size_t size = (bytes + hugePage - 1) / hugePage * hugePage;
            if (auto *block = static_cast<uchar *>(std::aligned_alloc(hugePage, size))) {
                madvise(block, size, MADV_HUGEPAGE);
                std::memset(block, 0, bytes);
                return block;
            }
        }
#endif
        return static_cast<uchar *>(std::calloc(bytes, 1));
    }

    static std::size_t sizeOf(const uchar *block)
    {
        std::size_t bytes = 0;
        std::memcpy(&bytes, block, sizeof bytes);
        return bytes;
    }

    void give(uchar *block)
    {
        const std::size_t bytes = sizeOf(block);
        {
            std::lock_guard lock(m_mutex);
            if (bytes <= maxKept) {
                while (!m_free.empty() && (m_free.size() >= maxBlocks || m_kept + bytes > maxKept)) {
                    m_kept -= sizeOf(m_free.front());
                    std::free(m_free.front());
                    m_free.erase(m_free.begin());
                }
                m_free.push_back(block);
                m_kept += bytes;
                return;
            }
        }
        std::free(block);
    }

    std::mutex m_mutex;
    std::vector<uchar *> m_free; // oldest first
    std::size_t m_kept = 0;
};

// Device pixels, device pixel ratio 1 while painting; `cleared` tells whether
// they are all transparent already.
std::optional<QImage> makeImage(QSizeF size, double scale, bool *cleared)
{
    if (!hasArea(size))
        return std::nullopt;
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    if (!(width >= 1 && height >= 1) || width * height > maxPixelCount)
        return std::nullopt;
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const auto [block, zero] = ImageMemory::shared().take(std::size_t(bytesPerLine) * std::size_t(height));
    if (!block)
        return std::nullopt;
    QImage image(ImageMemory::pixels(block), int(width), int(height), bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                 ImageMemory::release, block);
    if (image.isNull()) {
        ImageMemory::release(block);
        return std::nullopt;
    }
    *cleared = zero;
    return image;
}

/** A shape that may paint into the image, with the rows of the image it may touch. */
struct PlacedShape
{
    const Shape *shape;
    int top;
    int bottom; // exclusive
    double cost;
    bool glyphs; // paints text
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
        const bool glyphs = shape->kind() == ShapeKind::Text || shape->kind() == ShapeKind::Angle;
        // A pixel's worth of margin for antialiasing at the box's edge.
        const QRectF box = toDevice.mapRect(shape->paintedBounds()).adjusted(-1, -1, 1, 1);
        const bool finite = std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
            && std::isfinite(box.bottom());
        if (!finite) {
            placed.push_back({shape.get(), 0, height, shapeSetupCost + double(width) * height, glyphs});
            continue;
        }
        if (box.right() < 0 || box.bottom() < 0 || box.left() > width || box.top() > height)
            continue;
        const int top = int(std::clamp(std::floor(box.top()), 0.0, double(height)));
        const int bottom = int(std::clamp(std::ceil(box.bottom()), 0.0, double(height)));
        const double columns = std::clamp(box.right(), 0.0, double(width)) - std::clamp(box.left(), 0.0, double(width));
        placed.push_back({shape.get(), top, bottom, shapeSetupCost + columns * (bottom - top), glyphs});
    }
}

/**
 * Row boundaries for `bands` bands: each about the same share of the work
 * (a shape's cost spread evenly over its rows, weighed by rowWeights when
 * there is one per row), each cut moved to the row near there where the
 * imbalance plus the cost of the shapes it splits is least, since a shape
 * that crosses a cut is set up once in each band. bounds[0] = 0 and
 * bounds[bands] = height; bandWork receives the weighed work of each band.
 */
std::vector<int> bandBounds(const std::vector<PlacedShape> &placed, int height, int bands,
                            const std::vector<float> &rowWeights, std::vector<double> &bandWork)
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
        const double weight = rowWeights.size() == std::size_t(height) ? rowWeights[std::size_t(row)] : 1.0;
        doneBefore[std::size_t(row) + 1] = doneBefore[std::size_t(row)] + rate * weight;
    }
    const double total = doneBefore[std::size_t(height)];
    std::vector<int> bounds{0};
    const int reach = std::max(1, height / (bands * 6));
    const auto weightAt = [&](int row) {
        return rowWeights.size() == std::size_t(height) ? double(rowWeights[std::size_t(std::min(row, height - 1))]) : 1.0;
    };
    for (int k = 1; k < bands; ++k) {
        const double target = total * k / bands;
        const int balanced = int(std::lower_bound(doneBefore.begin(), doneBefore.end(), target) - doneBefore.begin());
        // A split shape is set up in both bands: about half its cost more for each.
        const auto price = [&](int row) {
            return std::abs(doneBefore[std::size_t(row)] - target) + crossedAt[std::size_t(row)] * weightAt(row) / 2;
        };
        int best = std::clamp(balanced, bounds.back(), height);
        for (int row = std::max(bounds.back() + 1, balanced - reach); row <= std::min(height - 1, balanced + reach); ++row) {
            if (price(row) < price(best))
                best = row;
        }
        bounds.push_back(std::max(best, bounds.back()));
    }
    bounds.push_back(height);
    bandWork.assign(std::size_t(bands), 0.0);
    for (std::size_t k = 0; k < std::size_t(bands); ++k)
        bandWork[k] = doneBefore[std::size_t(bounds[k + 1])] - doneBefore[std::size_t(bounds[k])];
    return bounds;
}

/**
 * Where the work of the last banded paint really lay: per row, how much
 * longer than estimated its band took. The cost estimate is rough (a text
 * or a freehand stroke costs far more than its box says), so the next paint
 * of the same drawing at the same size weighs the estimate by these, and its
 * cuts move until the bands take equal time. Only the cuts depend on it,
 * never the pixels.
 */
class BandBalance
{
public:
    static BandBalance &shared()
    {
        // Never destroyed: a render may still run on a pool thread as statics go.
        static auto *balance = new BandBalance;
        return *balance;
    }

    /** The row weights learnt for this drawing at this height; none when there are none. */
    std::vector<float> weights(const Drawing *drawing, int height)
    {
        std::lock_guard lock(m_mutex);
        if (m_drawing != drawing || int(m_weights.size()) != height)
            return {};
        return m_weights;
    }

    /** Takes in how long each band took against its weighed estimate. */
    void learn(const Drawing *drawing, std::vector<float> weights, const std::vector<int> &bounds,
               const std::vector<double> &work, const std::vector<double> &seconds)
    {
        const std::size_t height = std::size_t(bounds.back());
        if (weights.size() != height)
            weights.assign(height, 1.0f);
        std::vector<double> pace(work.size(), 0.0);
        double paceSum = 0;
        int paced = 0;
        for (std::size_t k = 0; k < work.size(); ++k) {
            if (work[k] > 0 && seconds[k] > 0) {
                pace[k] = seconds[k] / work[k];
                paceSum += pace[k];
                ++paced;
            }
        }
        if (paced < 2)
            return;
        const double meanPace = paceSum / paced;
        double weightSum = 0;
        for (std::size_t k = 0; k < work.size(); ++k) {
            // Half the step in the log: one slow frame should not throw the cuts about.
            const double step = pace[k] > 0 ? std::sqrt(pace[k] / meanPace) : 1.0;
            for (int row = bounds[k]; row < bounds[k + 1]; ++row) {
                float &w = weights[std::size_t(row)];
                w = float(std::clamp(w * step, 1.0 / 64, 64.0));
                weightSum += w;
            }
        }
        const double mean = weightSum / double(height);
        for (float &w : weights)
            w = float(w / mean);
        std::lock_guard lock(m_mutex);
        m_drawing = drawing;
        m_weights = std::move(weights);
    }

private:
    std::mutex m_mutex;
    const Drawing *m_drawing = nullptr; // only compared, never followed
    std::vector<float> m_weights;
};

/** Paints the shapes that touch rows [top, bottom) into those rows only, after clearing them. */
void paintBand(uchar *bits, int width, qsizetype bytesPerLine, bool cleared,
               const std::vector<PlacedShape> &placed, const QTransform &toDevice, int top, int bottom)
{
    if (top >= bottom)
        return;
    if (!cleared)
        std::memset(bits + bytesPerLine * top, 0, std::size_t(bytesPerLine) * std::size_t(bottom - top));
    // Each thread paints with painters of its own on views of the band. The
    // shapes land on exactly the pixels they would land on in one pass over
    // the whole image, and Qt does not rasterize the rows outside the view.
    // A view that begins at the band moves every coordinate by a whole
    // number of rows, which Qt rounds alike but for glyph origins that turn
    // negative: text goes through a view of the image from its first row,
    // clipped to the band.
    QImage band(bits + bytesPerLine * top, width, bottom - top, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    std::optional<QImage> fromTop;
    // Frame after frame, each thread reuses the outlines and layouts it made for unchanged shapes.
    const detail::PreparedGeometryScope reuse;
    QPainter painter(&band);
    painter.setTransform(top == 0 ? toDevice : toDevice * QTransform::fromTranslate(0, -top));
    std::optional<QPainter> textPainter;
    for (const PlacedShape &p : placed) {
        if (p.bottom <= top || p.top >= bottom)
            continue;
        if (!p.glyphs || top == 0) {
            p.shape->render(painter);
            continue;
        }
        if (!textPainter) {
            fromTop.emplace(bits, width, bottom, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
            textPainter.emplace(&*fromTop);
            textPainter->setClipRect(QRect(0, top, width, bottom - top));
            textPainter->setTransform(toDevice);
        }
        p.shape->render(*textPainter);
    }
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
void paintInBands(QImage &image, bool cleared, const std::vector<PlacedShape> &placed, const QTransform &toDevice,
                  int wantedBands, const Drawing *drawing)
{
    uchar *bits = image.bits();
    const int width = image.width();
    const int height = image.height();
    const qsizetype bytesPerLine = image.bytesPerLine();
    if (wantedBands <= 1) {
        paintBand(bits, width, bytesPerLine, cleared, placed, toDevice, 0, height);
        return;
    }

    Gate boundsKnown;
    std::vector<int> bounds;
    std::vector<double> seconds;
    std::chrono::steady_clock::time_point released;
    // A thread's first band is timed from the release of all, so that the
    // time a helper took to get going counts against its band.
    const auto paintTimed = [&](int band, std::chrono::steady_clock::time_point since) {
        paintBand(bits, width, bytesPerLine, cleared, placed, toDevice, bounds[std::size_t(band)],
                  bounds[std::size_t(band) + 1]);
        const auto end = std::chrono::steady_clock::now();
        seconds[std::size_t(band)] = std::chrono::duration<double>(end - since).count();
        return end;
    };
    // The calling thread always paints the first band, so that frame after
    // frame its shapes meet the outlines that thread prepared for them.
    std::atomic<int> nextBand{1};
    int bands = 1;
    const auto paintBands = [&](std::chrono::steady_clock::time_point since) {
        for (int band = nextBand++; band < bands; band = nextBand++)
            since = paintTimed(band, since);
    };
    BandBalance &balance = BandBalance::shared();
    std::vector<float> weights = balance.weights(drawing, height);
    std::vector<double> work;
    {
        PoolTasks helpers; // waits for every helper before the scope ends
        while (bands < wantedBands && helpers.tryStart([&] {
            boundsKnown.wait();
            paintBands(released);
        }))
            ++bands;
        bounds = bandBounds(placed, height, bands, weights, work);
        seconds.assign(std::size_t(bands), 0.0);
        released = std::chrono::steady_clock::now();
        boundsKnown.open();
        paintBands(paintTimed(0, released));
    }
    balance.learn(drawing, std::move(weights), bounds, work, seconds);
}

} // namespace

namespace detail {

void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale, PaintMethod method)
{
    paintShapes(image, drawing, target, scale, method, false);
}

void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale, PaintMethod method, bool cleared)
{
    const QSizeF size = drawing.size();
    const QTransform toDevice = QTransform::fromScale(scale * target.width() / size.width(),
                                                      scale * target.height() / size.height());
    // Reused by the next paint on this thread.
    thread_local std::vector<PlacedShape> placed;
    placeShapes(placed, drawing.shapes(), toDevice, image.width(), image.height());
    int bands = 1;
    if (method == PaintMethod::Banded) {
        bands = usableThreads();
    } else if (method == PaintMethod::Automatic && placed.size() >= minShapesForBands) {
        double total = 0;
        for (const PlacedShape &p : placed)
            total += p.cost;
        if (total >= minCostForBands)
            bands = std::clamp(int(total / minCostPerBand), 1, usableThreads());
    }
    paintInBands(image, cleared, placed, toDevice, bands, &drawing);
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
    bool cleared = false;
    std::optional<QImage> image = makeImage(target, s, &cleared);
    if (!image)
        return std::nullopt;
    detail::paintShapes(*image, drawing, target, s, detail::PaintMethod::Automatic, cleared);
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
    bool cleared = false;
    std::optional<QImage> result = makeImage(target, effectiveScale(scale), &cleared);
    if (!result)
        return std::nullopt;
    if (!cleared)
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
