/*
 * Makes repeatable drawings for the benchmarks from one std::mt19937 seeded by `variant`. Each
 * call to make draws a start point, an offset, a colour and a width, picks one of nine kinds from
 * index % 9, and may draw more numbers for that kind. The shapes therefore depend on the seed, the
 * indices and the order of calls. A factory reused across calls, as oneMegabyteDocument does,
 * keeps advancing the same stream. mixedDrawing fills a canvas-sized drawing with make(0…count-1).
 */
#pragma once
// Deterministic mixed drawings for the drawing engine's benchmarks.
#include "limnery/Limnery.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace limnery::bench {

inline const QSizeF canvas(1440, 1080);

/**
 * Deterministic mixed shapes, every kind, styled as the annotation editor
 * styles them: its stroke widths (3, 5, 7, 10, 12), its opaque palette, a
 * fill on a third of the closed shapes, one text in nine turned.
 */
class ShapeFactory
{
public:
    explicit ShapeFactory(unsigned variant) : m_random(variant) {}

    ShapePtr make(int index, int penSegments)
    {
        // These four draws happen before the switch for every kind, so each call advances the
        // generator by at least four values.
        const QPointF a = point();
        const QPointF b = a + QPointF(uniform(-150, 150), uniform(-150, 150));
        const Color colour = paletteColour();
        const double width = editorWidth();
        // Example: index 22 gives kind 4 (a line) in round 2, which has no arrow; index 13 gives
        // kind 4 in round 1, which gets an arrow.
        const int round = index / 9; // the kind is index % 9; variations go by round
        switch (index % 9) {
        case 0:
            return standard(std::make_shared<RectShape>(), a, b, colour, width, round);
        case 1:
            return standard(std::make_shared<EllipseShape>(), a, b, colour, width, round);
        case 2:
            return standard(std::make_shared<StarShape>(), a, b, colour, width, round);
        case 3:
            // Triangles on odd rounds, pentagons on even rounds.
            return standard(std::make_shared<NgonShape>(round % 2 ? 3 : 5), a, b, colour, width, round);
        case 4: {
            auto line = std::make_shared<LineShape>();
            line->setA(a);
            line->setB(b);
            line->setStrokeColor(colour);
            line->setStrokeWidth(width);
            if (round % 2)
                line->setArrowStyle(LineShape::ArrowStyle::Standard);
            return line;
        }
        case 5: {
            auto angle = std::make_shared<AngleShape>();
            angle->setA(a);
            angle->setB(b);
            angle->setC(b + QPointF(uniform(-150, 150), uniform(-150, 150)));
            angle->setStrokeColor(colour);
            angle->setStrokeWidth(width);
            return angle;
        }
        case 6: {
            auto text = std::make_shared<TextShape>();
            text->setText(QStringLiteral("Snag %1: crack in plaster").arg(index));
            text->setFillColor(colour);
            text->setBoundingRect({-98, -30, 200, 60});
            // Text is turned now and then with its handle; each new angle renders its glyphs anew.
            text->setTransform({a, round % 9 == 0 ? uniform(-0.5, 0.5) : 0.0, 1});
            return text;
        }
        // Kinds 7 and 8 both land here, so two shapes in every nine are pen strokes.
        default:
            return pen(a, penSegments, colour, width);
        }
    }

    std::shared_ptr<PenShape> pen(QPointF start, int segments, const Color &colour, double width)
    {
        auto shape = std::make_shared<PenShape>();
        shape->setStart(start);
        shape->setStrokeColor(colour);
        shape->setStrokeWidth(width);
        QPointF at = start;
        // Each step turns the heading by at most 0.3 rad and moves 4 units. A stroke of n segments
        // is 4n units long, for example 40,000 units for 10,000 segments. The path is not kept
        // inside the canvas.
        double heading = uniform(0, 2 * std::numbers::pi);
        for (int i = 0; i < segments; ++i) {
            heading += uniform(-0.3, 0.3);
            const QPointF next = at + 4 * QPointF(std::cos(heading), std::sin(heading));
            // The editor draws with speed-based widths off: one width per stroke.
            shape->addSegment({at, next, width});
            at = next;
        }
        return shape;
    }

private:
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }
    // The upper bound is inclusive, hence count - 1; each index is equally likely.
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
    double editorWidth() { return std::array{3.0, 5.0, 7.0, 10.0, 12.0}[pick(5)]; }
    Color paletteColour()
    {
        // Seven colours, each with alpha 1.
        static constexpr std::array<Color, 7> palette{{{1, 0, 0, 1}, {1, 0.5, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1},
                                                       {0, 0, 1, 1}, {0.5, 0, 0.5, 1}, {0.6, 0.4, 0.2, 1}}};
        return palette[pick(palette.size())];
    }
    QPointF point() { return {uniform(0, canvas.width()), uniform(0, canvas.height())}; }

    static ShapePtr standard(std::shared_ptr<StandardShape> shape, QPointF a, QPointF b, const Color &colour, double width,
                             int round)
    {
        shape->setA(a);
        shape->setB(b);
        shape->setStrokeColor(colour);
        // Only rounds 0, 3, 6, … get a fill, which is one round in three.
        shape->setFillColor(round % 3 == 0 ? std::optional<Color>(colour) : std::nullopt);
        shape->setStrokeWidth(width);
        return shape;
    }

    std::mt19937 m_random;
};

inline std::shared_ptr<Drawing> mixedDrawing(int count, int penSegments, unsigned variant = 42)
{
    auto drawing = std::make_shared<Drawing>(canvas);
    ShapeFactory factory(variant);
    for (int i = 0; i < count; ++i)
        drawing->add(factory.make(i, penSegments));
    return drawing;
}

} // namespace limnery::bench
