/*
 * Checks that the layered painting path gives, within rounding, the same pixels as painting each
 * shape straight onto the image. It also checks that the layered result does not change with the
 * number of free pool threads or with the thread that calls it. Most tests use a seeded, crowded
 * drawing of every shape kind plus erasers. paint() renders a drawing by a chosen method at 1.5
 * times its 400 x 300 size, times an optional scale. The last test checks that the public render()
 * gives the layered result for such a drawing.
 */
#include "TestSupport.h"

#include "DrawingRenderer_p.h"

#include <QSemaphore>
#include <QThreadPool>

#include <random>

namespace limnery::test {
namespace {

using detail::PaintMethod;

/** Many overlapping shapes of every kind, erasers among them, across the whole image. */
std::shared_ptr<Drawing> crowdedDrawing()
{
    auto drawing = std::make_shared<Drawing>(QSizeF(400, 300));
    // The fixed seed makes every call build the same drawing, so failures reproduce and pixel
    // comparisons are stable from run to run.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, 400);
    std::uniform_real_distribution<double> y(0, 300);
    std::uniform_real_distribution<double> step(-80, 80);
    const auto templates = everyKind();
    for (int i = 0; i < 120; ++i) {
        // Reuse the styled shapes of every kind, moved about (and read back as new objects).
        const auto copy = readDrawing(writeDrawing(*templates).value()).value();
        // The index modulo the number of template shapes cycles through the kinds, so the 120
        // shapes share the kinds about equally. The write-and-read round trip yields fresh
        // objects, so no shape object is added twice.
        ShapePtr shape = copy->shapes()[std::size_t(i) % copy->shapes().size()];
        ShapeTransform t = shape->transform();
        // Offsets fall in [-200, 200) by [-150, 150), spreading shapes across and past the 400 x
        // 300 image, and the rotation shifts by up to 0.8 either way.
        t.translation += QPointF(x(random) - 200, y(random) - 150);
        t.rotation += step(random) / 100;
        shape->setTransform(t);
        drawing->add(shape);
        // An eraser follows every seventeenth shape from the first: i = 0, 17, ..., 119 gives
        // eight erasers, each drawn over the shapes before it.
        if (i % 17 == 0) {
            auto eraser = std::make_shared<PenShape>();
            eraser->setEraser(true);
            eraser->setStrokeWidth(30);
            eraser->setStart({x(random), y(random)});
            eraser->addSegment({eraser->start(), eraser->start() + QPointF(step(random), step(random)), 30});
            drawing->add(eraser);
        }
    }
    return drawing;
}

QImage paint(const Drawing &drawing, PaintMethod method, double scale = 1)
{
    // The target is 600 x 450, so scale 2 gives a 1200 x 900 image and scale 3 gives 1800 x 1350.
    const QSizeF target(400 * 1.5, 300 * 1.5);
    QImage image(int(target.width() * scale), int(target.height() * scale), QImage::Format_ARGB32_Premultiplied);
    detail::paintShapes(image, drawing, target, scale, method);
    return image;
}

TEST(LayeredRendering, MatchesPaintingStraightOntoTheImage)
{
    const auto drawing = crowdedDrawing();
    const QImage direct = paint(*drawing, PaintMethod::Direct);
    const QImage layered = paint(*drawing, PaintMethod::Layered);
    ASSERT_EQ(direct.size(), layered.size());
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y) {
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = direct.pixel(x, y);
            const QRgb b = layered.pixel(x, y);
            if (a == b)
                continue;
            ++differing;
            // Compositing a layer rounds once more than painting in place.
            ASSERT_LE(std::abs(qAlpha(a) - qAlpha(b)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qRed(a) - qRed(b)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(a) - qGreen(b)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(a) - qBlue(b)), 1) << x << "," << y;
        }
    }
    // Fewer than 1% of pixels may differ at all, that is under 2700 of the 270000 at scale 1. More
    // than a quarter must be painted, so the test is not comparing two near-empty images.
    EXPECT_LT(differing, direct.width() * direct.height() / 100);
    EXPECT_GT(paintedPixels(layered), direct.width() * direct.height() / 4);
}

TEST(LayeredRendering, GivesTheSamePixelsWhateverTheHelpersAvailable)
{
    const auto drawing = crowdedDrawing();
    const QImage helped = paint(*drawing, PaintMethod::Layered, 2);
    QThreadPool *pool = QThreadPool::globalInstance();
    // The pool's limit is saved so that the global pool is restored for the tests after this one.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1); // the compositor alone
    const QImage alone = paint(*drawing, PaintMethod::Layered, 2);
    pool->setMaxThreadCount(threads);
    // Exact equality: the number of helpers must not change a single pixel.
    EXPECT_EQ(helped, alone);

    QImage fromPoolThread;
    QSemaphore done;
    // Painting from inside a pool thread must also finish and match. The semaphore blocks the test
    // until the task has stored its image.
    pool->start([&] {
        fromPoolThread = paint(*drawing, PaintMethod::Layered, 2);
        done.release();
    });
    done.acquire();
    EXPECT_EQ(helped, fromPoolThread);
}

// Each layer covers the whole image, so helpers soon wait for the compositor
// to free memory; the drawing must still come out whole.
TEST(LayeredRendering, LargeLayersWaitForMemoryAndFinish)
{
    auto drawing = std::make_shared<Drawing>(QSizeF(400, 300));
    for (int i = 0; i < 120; ++i) {
        auto rect = std::make_shared<RectShape>();
        // Each rectangle starts a few units before the top-left corner and ends past the
        // bottom-right one, so every layer covers the whole image. With fill alpha 0.1, all 120
        // layers show through one another.
        rect->setA({double(i % 7) - 20, double(i % 5) - 20});
        rect->setB({420, 320});
        rect->setStrokeColor(std::nullopt);
        rect->setFillColor(Color{double(i % 3) / 2, 0.5, double(i % 4) / 3, 0.1});
        drawing->add(rect);
    }
    const QImage direct = paint(*drawing, PaintMethod::Direct, 3);
    const QImage layered = paint(*drawing, PaintMethod::Layered, 3);
    int worst = 0;
    // Every seventh pixel in each direction is sampled, and the largest channel difference over
    // all samples is kept.
    for (int y = 0; y < direct.height(); y += 7) {
        for (int x = 0; x < direct.width(); x += 7) {
            const QRgb a = direct.pixel(x, y);
            const QRgb b = layered.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // One rounding more per layer, over a hundred translucent layers.
    EXPECT_LE(worst, 8);
    // Every pixel must be painted, so no part of the picture is lost while helpers wait.
    EXPECT_EQ(paintedPixels(layered), layered.width() * layered.height());
}

TEST(LayeredRendering, RenderChoosesByTheDrawingNotByTheMachine)
{
    const auto drawing = crowdedDrawing();
    // 600 x 450 is the same 1.5 times target that paint() uses at scale 1, so the two images are
    // the same size.
    const QImage rendered = render(*drawing, QSizeF(600, 450)).value();
    EXPECT_EQ(rendered, paint(*drawing, PaintMethod::Layered));
}

} // namespace
} // namespace limnery::test
