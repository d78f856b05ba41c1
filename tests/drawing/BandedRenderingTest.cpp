#include "TestSupport.h"

#include "DrawingRenderer_p.h"
#include "Painting_p.h"

#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <random>

namespace limnery::test {
namespace {

using detail::PaintMethod;

/**
 * Many overlapping shapes of every kind, erasers among them, across the whole
 * image and over its edges, some wholly outside it.
 */
std::shared_ptr<Drawing> crowdedDrawing()
{
    auto drawing = std::make_shared<Drawing>(QSizeF(400, 300));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-60, 460);
    std::uniform_real_distribution<double> y(-60, 360);
    std::uniform_real_distribution<double> step(-80, 80);
    const auto templates = everyKind();
    for (int i = 0; i < 160; ++i) {
        // Reuse the styled shapes of every kind, moved about (and read back as new objects).
        const auto copy = readDrawing(writeDrawing(*templates).value()).value();
        ShapePtr shape = copy->shapes()[std::size_t(i) % copy->shapes().size()];
        ShapeTransform t = shape->transform();
        t.translation += QPointF(x(random) - 200, y(random) - 150);
        t.rotation += step(random) / 100;
        if (i % 23 == 0)
            t.translation += QPointF(900, 0); // far outside
        shape->setTransform(t);
        drawing->add(shape);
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

/** The crowded drawing with no shape turned or scaled: it maps to pixels one to one. */
std::shared_ptr<Drawing> unturnedCrowdedDrawing()
{
    auto drawing = crowdedDrawing();
    for (const ShapePtr &shape : drawing->shapes()) {
        ShapeTransform t = shape->transform();
        t.rotation = 0;
        t.scale = 1;
        shape->setTransform(t);
    }
    return drawing;
}

QImage paint(const Drawing &drawing, PaintMethod method, double scale = 1)
{
    const QSizeF target(400 * 1.5, 300 * 1.5);
    QImage image(int(target.width() * scale), int(target.height() * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red); // cleared by the painting
    detail::paintShapes(image, drawing, target, scale, method);
    return image;
}

/** Every shape, in order, on one painter: what any way of painting must come to. */
QImage paintEveryShape(const Drawing &drawing, double scale = 1)
{
    const QSizeF target(400 * 1.5, 300 * 1.5);
    QImage image(int(target.width() * scale), int(target.height() * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(QTransform::fromScale(scale * 1.5, scale * 1.5));
    for (const ShapePtr &shape : drawing.shapes())
        shape->render(painter);
    return image;
}

/**
 * The pixels of one pass, but for rounding: Qt clips a straight stroke to the
 * band before rasterizing it, which can move its coverage by a few levels.
 */
void expectSamePixels(const QImage &actual, const QImage &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (a == b)
                continue;
            ++differing;
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 8);
    EXPECT_LE(differing, expected.width() * expected.height() / 500);
}

TEST(BandedRendering, GivesThePixelsOfOnePassOverEveryShape)
{
    const auto drawing = crowdedDrawing();
    for (double scale : {1.0, 2.0, 0.7}) {
        SCOPED_TRACE(scale);
        const QImage reference = paintEveryShape(*drawing, scale);
        EXPECT_GT(paintedPixels(reference), reference.width() * reference.height() / 4);
        EXPECT_EQ(paint(*drawing, PaintMethod::Direct, scale), reference);
        expectSamePixels(paint(*drawing, PaintMethod::Banded, scale), reference);
    }
    expectSamePixels(render(*drawing, QSizeF(600, 450)).value(), paintEveryShape(*drawing));
}

TEST(BandedRendering, PaintsAloneWhenNoOtherThreadIsFree)
{
    const auto drawing = crowdedDrawing();
    const QImage helped = paint(*drawing, PaintMethod::Banded, 2);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // On the pool's one thread: no helper can start, so one band, one pass.
    QImage alone;
    QSemaphore done;
    pool->start([&] {
        alone = paint(*drawing, PaintMethod::Banded, 2);
        done.release();
    });
    done.acquire();
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(alone, paint(*drawing, PaintMethod::Direct, 2));
    expectSamePixels(helped, alone);
}

// A shape's box straddling the band edges and the image's edges must be
// painted wherever it reaches, including by strokes that leave it at a slant.
TEST(BandedRendering, ShapesAcrossTheEdgesArePaintedWhole)
{
    auto drawing = std::make_shared<Drawing>(QSizeF(400, 300));
    for (int i = 0; i < 60; ++i) {
        auto line = std::make_shared<LineShape>();
        line->setA({-50.0 + i * 9, -40});
        line->setB({450.0 - i * 7, 340});
        line->setStrokeWidth(1 + i % 13);
        line->setStrokeColor(Color{double(i % 5) / 4, 0.3, 0.6, 0.8});
        if (i % 2)
            line->setArrowStyle(LineShape::ArrowStyle::Standard);
        drawing->add(line);
    }
    expectSamePixels(paint(*drawing, PaintMethod::Banded, 1.3), paintEveryShape(*drawing, 1.3));
}

// Where the drawing maps to pixels one to one and every stroke is solid, all
// strokes are filled outlines, and the bands give exactly the pixels of one
// pass, paint after paint.
TEST(BandedRendering, BandsOfUnturnedSolidStrokesGiveExactlyThePixelsOfOnePass)
{
    const auto drawing = unturnedCrowdedDrawing();
    for (const ShapePtr &shape : drawing->shapes()) {
        if (auto stroked = std::dynamic_pointer_cast<StrokedShape>(shape))
            stroked->setLineStyle(LineStyle{});
        else if (auto standard = std::dynamic_pointer_cast<StandardShape>(shape))
            standard->setLineStyle(LineStyle{});
    }
    QImage reference(400, 300, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        QPainter painter(&reference);
        for (const ShapePtr &shape : drawing->shapes())
            shape->render(painter);
    }
    for (int paint = 0; paint < 6; ++paint) {
        QImage banded(400, 300, QImage::Format_ARGB32_Premultiplied);
        detail::paintShapes(banded, *drawing, drawing->size(), 1, PaintMethod::Banded);
        EXPECT_EQ(banded, reference) << "paint " << paint;
    }
}

// Outlines are kept from the second paint of a stroke on, and reused, only
// where the drawing maps to pixels one to one (no turn or scale): there they
// must give exactly what stroking afresh gives, and a shape that changed must
// not get its old outline.
TEST(BandedRendering, ReusedOutlinesGiveThePixelsOfFreshOnes)
{
    const auto drawing = unturnedCrowdedDrawing();
    const auto direct = [&] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        detail::paintShapes(image, *drawing, drawing->size(), 1, PaintMethod::Direct);
        return image;
    };
    const auto fresh = [&] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const ShapePtr &shape : drawing->shapes())
            shape->render(painter);
        return image;
    };
    const QImage first = fresh();
    for (int paint = 0; paint < 3; ++paint) // stroked, outlines kept, outlines reused
        EXPECT_EQ(direct(), first) << "paint " << paint;

    int changed = 0;
    for (const ShapePtr &shape : drawing->shapes()) {
        if (auto line = std::dynamic_pointer_cast<LineShape>(shape)) {
            line->setB(line->b() + QPointF(37, -21));
            ++changed;
        } else if (auto pen = std::dynamic_pointer_cast<PenShape>(shape); pen && !pen->isEraser() && !pen->segments().empty()) {
            if (changed % 2) {
                pen->addSegment({pen->segments().back().b, pen->segments().back().b + QPointF(40, 25), 9});
            } else {
                // As many segments as before: only a point moved, or a width split the stroke anew.
                std::vector<PenLineSegment> segments = pen->segments();
                segments.front().b += QPointF(6, -4);
                if (segments.size() > 1)
                    segments[1].a = segments.front().b;
                segments.back().width += 3;
                pen->setSegments(segments);
            }
            ++changed;
        } else if (auto angle = std::dynamic_pointer_cast<AngleShape>(shape)) {
            angle->setC(angle->c() + QPointF(15, 30));
            ++changed;
        } else if (auto text = std::dynamic_pointer_cast<TextShape>(shape)) {
            text->setText(text->text() + QStringLiteral(" and more"));
            ++changed;
        }
    }
    ASSERT_GT(changed, 20);
    const QImage second = fresh();
    ASSERT_NE(second, first);
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(direct(), second) << "paint " << paint;
}

} // namespace
} // namespace limnery::test
