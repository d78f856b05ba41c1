#include "limnery/DrawingRenderer.h"

#include "DrawingRenderer_p.h"
#include "limnery/Drawing.h"
#include "limnery/PenShape.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace limnery {

namespace {

// Refuse images beyond 2^28 pixels (1 GiB); a stored size is not checked on
// reading, and an image that cannot be made is simply no image.
constexpr double maxPixelCount = double(1 << 28);
// Below these, one pass on the calling thread costs less than layers.
constexpr std::size_t minShapesForLayers = 32;
constexpr qint64 minPixelsForLayers = 256 * 256;

bool hasArea(QSizeF size)
{
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

double effectiveScale(double scale)
{
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

// Device pixels, not yet cleared, device pixel ratio 1 while painting.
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

bool isErasing(const Shape &shape)
{
    return shape.kind() == ShapeKind::Pen && static_cast<const PenShape &>(shape).isEraser();
}

/** Layer memory that the compositor hands back, so that layers skip the allocator (and the kernel). */
class PixelStore
{
public:
    struct Block
    {
        std::unique_ptr<uchar[]> bytes;
        std::size_t capacity = 0;
    };

    Block take(std::size_t size)
    {
        {
            std::lock_guard lock(m_mutex);
            auto best = m_free.end();
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->capacity >= size && (best == m_free.end() || it->capacity < best->capacity))
                    best = it;
            }
            if (best != m_free.end()) {
                Block block = std::move(*best);
                m_free.erase(best);
                return block;
            }
        }
        return {std::make_unique_for_overwrite<uchar[]>(size), size};
    }

    void give(Block block)
    {
        if (!block.bytes)
            return;
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(block));
    }

private:
    std::mutex m_mutex;
    std::vector<Block> m_free;
};

/**
 * Paints many shapes on several threads with the result of one thread: each
 * shape is rasterized into a layer of its own (the costly part, done by any
 * free pool thread), and compositors lay the layers onto the image in drawing
 * order, each over a band of rows of its own. Erasers clear what lies below
 * them, so the compositors paint them in place. Neither which thread
 * rasterized a layer nor the number of bands changes the pixels.
 *
 * Finished layers wait for the compositors within a memory budget; the layer
 * that the slowest compositor needs next is always let through, so nothing
 * deadlocks.
 */
class LayeredPainter
{
public:
    LayeredPainter(QImage &image, const std::vector<ShapePtr> &shapes, const QTransform &toDevice)
        : m_data(image.bits())
        , m_width(image.width())
        , m_height(image.height())
        , m_bytesPerLine(image.bytesPerLine())
        , m_shapes(shapes)
        , m_toDevice(toDevice)
        , m_layers(shapes.size())
        , m_budget(std::size_t(image.sizeInBytes()) * 2 + minBudget)
    {
    }

    /** Before any compositor starts: how many bands the rows are split into. */
    void setBands(int bands)
    {
        m_bands = bands;
        m_positions.assign(std::size_t(bands), 0);
        for (Layer &layer : m_layers)
            layer.bandsLeft = bands;
    }

    // A pool thread's share: rasterize the shapes that no one has taken.
    void work()
    {
        for (std::size_t i = m_next++; i < m_layers.size(); i = m_next++) {
            if (claim(i))
                rasterize(i, Budget::Wait);
        }
    }

    // One band's compositor: each layer in order over the band's rows,
    // rasterizing itself the shapes that no one has taken yet.
    void composite(int band)
    {
        const int top = int(qint64(m_height) * band / m_bands);
        const int bottom = int(qint64(m_height) * (band + 1) / m_bands);
        QImage view(m_data, m_width, m_height, m_bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&view);
        painter.setClipRect(QRect(0, top, m_width, bottom - top));
        for (std::size_t i = 0; i < m_layers.size(); ++i) {
            Layer &layer = m_layers[i];
            if (claim(i))
                rasterize(i, Budget::Exceed);
            while (layer.state != Ready) {
                // Rather than sleep until a helper finishes this layer, take
                // on a later shape that no one has started, while memory allows.
                const std::size_t next = m_outstanding < m_budget ? m_next++ : m_layers.size();
                if (next >= m_layers.size()) {
                    waitUntilReady(layer);
                    break;
                }
                if (claim(next))
                    rasterize(next, Budget::Exceed);
            }
            if (layer.inPlace) {
                painter.setTransform(m_toDevice);
                m_shapes[i]->render(painter);
                painter.resetTransform();
            } else if (layer.pixels.bytes && layer.box.bottom() >= top && layer.box.top() < bottom) {
                const QImage pixels(layer.pixels.bytes.get(), layer.box.width(), layer.box.height(),
                                    qsizetype(layer.box.width()) * 4, QImage::Format_ARGB32_Premultiplied);
                painter.drawImage(layer.box.topLeft(), pixels);
            }
            passed(band, i);
        }
    }

private:
    enum State : int { Pending, Claimed, Ready };

    struct Layer
    {
        std::atomic<int> state{Pending};
        bool inPlace = false;
        QRect box;
        PixelStore::Block pixels;
        std::size_t reserved = 0; // counted against the budget
        std::atomic<int> bandsLeft{0};
    };

    enum class Budget {
        Wait,
        /** For a compositor, which frees memory and so must never wait for it. */
        Exceed,
    };

    static constexpr std::size_t minBudget = 16 << 20;

    bool claim(std::size_t i)
    {
        int expected = Pending;
        return m_layers[i].state.compare_exchange_strong(expected, Claimed);
    }

    void waitUntilReady(Layer &layer)
    {
        std::unique_lock lock(m_mutex);
        ++m_waitingCompositors;
        m_changed.wait(lock, [&] { return layer.state == Ready; });
        --m_waitingCompositors;
    }

    std::size_t slowestPosition() const // under m_mutex
    {
        return *std::min_element(m_positions.begin(), m_positions.end());
    }

    // The band is done with layer i; the last band to be frees its memory.
    void passed(int band, std::size_t i)
    {
        Layer &layer = m_layers[i];
        std::size_t freed = 0;
        if (--layer.bandsLeft == 0) {
            freed = layer.reserved;
            m_store.give(std::move(layer.pixels));
        }
        std::lock_guard lock(m_mutex);
        m_outstanding -= freed;
        m_positions[std::size_t(band)] = i + 1;
        if (m_waitingWorkers > 0)
            m_changed.notify_all();
    }

    // Counts the layer's memory against the budget, waiting while it is spent,
    // unless the slowest compositor needs this layer next.
    void reserve(std::size_t i, std::size_t bytes, Budget budget)
    {
        std::unique_lock lock(m_mutex);
        if (budget == Budget::Wait && i != slowestPosition() && m_outstanding + bytes > m_budget) {
            ++m_waitingWorkers;
            m_changed.wait(lock, [&] { return i == slowestPosition() || m_outstanding + bytes <= m_budget; });
            --m_waitingWorkers;
        }
        m_outstanding += bytes;
    }

    void rasterize(std::size_t i, Budget budget)
    {
        Layer &layer = m_layers[i];
        const Shape &shape = *m_shapes[i];
        const QRectF bounds = m_toDevice.mapRect(shape.paintedBounds());
        const bool finite = std::isfinite(bounds.left()) && std::isfinite(bounds.top())
            && std::isfinite(bounds.right()) && std::isfinite(bounds.bottom());
        if (isErasing(shape) || !finite) {
            layer.inPlace = true; // also a box that cannot be trusted: paint the shape where it lies
        } else {
            layer.box = bounds.toAlignedRect() & QRect(0, 0, m_width, m_height);
            if (!layer.box.isEmpty()) {
                const qsizetype bytesPerLine = qsizetype(layer.box.width()) * 4;
                const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(layer.box.height());
                reserve(i, bytes, budget);
                layer.reserved = bytes;
                layer.pixels = m_store.take(bytes);
                QImage image(layer.pixels.bytes.get(), layer.box.width(), layer.box.height(), bytesPerLine,
                             QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setTransform(m_toDevice * QTransform::fromTranslate(-layer.box.x(), -layer.box.y()));
                shape.render(painter);
            }
        }
        layer.state = Ready;
        // Both are sequentially consistent: either a compositor sees the layer
        // ready before it sleeps, or this sees it waiting and wakes it.
        if (m_waitingCompositors > 0) {
            std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
    }

    uchar *m_data;
    int m_width;
    int m_height;
    qsizetype m_bytesPerLine;
    const std::vector<ShapePtr> &m_shapes;
    QTransform m_toDevice;
    std::vector<Layer> m_layers;
    PixelStore m_store;
    const std::size_t m_budget;
    int m_bands = 1;
    std::atomic<std::size_t> m_next{0};
    std::atomic<int> m_waitingCompositors{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Changed under m_mutex; read without it only as a hint.
    std::atomic<std::size_t> m_outstanding{0};
    std::vector<std::size_t> m_positions; // per band, guarded by m_mutex
    int m_waitingWorkers = 0;             // guarded by m_mutex
};

/** Holds tasks back until it opens. */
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

void paintDirect(QImage &image, const std::vector<ShapePtr> &shapes, const QTransform &toDevice)
{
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

// Qt hands large fills of a thread outside the global pool to that pool and
// waits for them. So whenever helpers rasterize, every compositor must itself
// be a pool thread: outside it, it could wait on fills queued behind helpers
// that wait on it.
void paintLayered(QImage &image, const std::vector<ShapePtr> &shapes, const QTransform &toDevice)
{
    LayeredPainter layered(image, shapes, toDevice);
    QThreadPool *pool = QThreadPool::globalInstance();
    const bool onPoolThread = pool->contains(QThread::currentThread());
    // Compositing costs about a fifth of rasterizing: a band for every few threads.
    const int wantedBands = std::clamp(pool->maxThreadCount() / 3, 1, 4);
    Gate bandsKnown;
    std::atomic<int> nextBand{0};
    PoolTasks tasks; // destroyed first: waits for every task before the painter goes
    int bands = onPoolThread ? 1 : 0;
    while (bands < wantedBands && tasks.tryStart([&] {
        bandsKnown.wait();
        layered.composite(nextBand++);
    }))
        ++bands;
    if (bands == 0) {
        // No pool thread to spare: everything on this thread.
        layered.setBands(1);
        layered.composite(0);
        return;
    }
    layered.setBands(bands);
    bandsKnown.open();
    for (int helper = 0; helper < pool->maxThreadCount(); ++helper) {
        if (!tasks.tryStart([&layered] { layered.work(); }))
            break;
    }
    if (onPoolThread)
        layered.composite(nextBand++);
}

} // namespace

namespace detail {

void paintShapes(QImage &image, const Drawing &drawing, QSizeF target, double scale, PaintMethod method)
{
    image.fill(Qt::transparent);
    const QSizeF size = drawing.size();
    const QTransform toDevice = QTransform::fromScale(scale * target.width() / size.width(),
                                                      scale * target.height() / size.height());
    const std::vector<ShapePtr> &shapes = drawing.shapes();
    if (method == PaintMethod::Automatic) {
        const bool large = shapes.size() >= minShapesForLayers
            && qint64(image.width()) * image.height() >= minPixelsForLayers;
        method = large ? PaintMethod::Layered : PaintMethod::Direct;
    }
    if (method == PaintMethod::Layered)
        paintLayered(image, shapes, toDevice);
    else
        paintDirect(image, shapes, toDevice);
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
    detail::paintShapes(*image, drawing, target, s);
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
