/*
 * Drives the pen and eraser tools through a scripted canvas and checks what each gesture leaves
 * behind: the committed shape as JSON, the pixels shown, the undo stack and the tool state.
 * PenFixture sets red at width 10 before handing the pen to the script, so every pen test starts
 * from those settings. The eraser test builds its own script, because it first needs a green
 * rectangle to erase. Gestures go through press, move, release, cancel, tap and drag, and results
 * are read back through shapeJson, shown and stack.
 */
#include "CanvasScript.h"

namespace limnery::test {
namespace {

class PenFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The checks below rely on red at width 10: "#ff0000ff" and 10 in the JSON, and a tap disc
        // of radius 5 in the pixels.
        script.settings().setStrokeColor(colors::red);
        script.settings().setStrokeWidth(10);
        script.use(pen);
    }

    CanvasScript script{QSizeF(100, 100)};
    std::shared_ptr<PenTool> pen = std::make_shared<PenTool>();
};

TEST_F(PenFixture, ATapLeavesADotAsOneStep)
{
    script.tap({40, 30});
    ASSERT_EQ(script.stack().undoStack().size(), 1u);
    const Json dot = script.shapeJson();
    EXPECT_EQ(dot["type"], "Pen");
    EXPECT_EQ(dot["isFinished"], true);
    EXPECT_EQ(dot["start"], point(40, 30));
    EXPECT_EQ(dot["segments"], Json::array());
    EXPECT_EQ(dot["strokeColor"], "#ff0000ff");
    EXPECT_EQ(dot["strokeWidth"], 10);
    EXPECT_EQ(dot["isEraser"], false);
    EXPECT_FALSE(dot.contains("transform"));
    // A disc of diameter 10 on the persistent image.
    EXPECT_TRUE(isColour(script.shown(), 40, 30, Qt::red));
    // The disc has radius 5 around (40, 30), so x = 43 lies 3 in and is red, while x = 46 lies 6
    // out and stays clear.
    EXPECT_TRUE(isColour(script.shown(), 43, 30, Qt::red));
    EXPECT_TRUE(isClear(script.shown(), 46, 30));
    EXPECT_EQ(pen->state(), PenTool::State::Idle);
}

TEST_F(PenFixture, AStrokeIsOneStepOfItsSegmentsWithTheSettingsAtItsEnd)
{
    script.press({10, 10});
    EXPECT_EQ(pen->state(), PenTool::State::Stroking);
    script.move({30, 10});
    script.move({30, 10}); // the same point again adds nothing
    script.move({50, 30});
    // Shown while drawing, from the pen's own preview.
    EXPECT_TRUE(isColour(script.shown(), 20, 10, Qt::red));
    // Nothing is committed while the finger is down: the drawing holds no shape, so the red at
    // (20, 10) comes only from the preview.
    EXPECT_TRUE(script.drawing().shapes().empty());
    // The width changes mid-stroke. The segments already made keep width 10, while the shape's own
    // strokeWidth takes 12 from the settings at release.
    script.settings().setStrokeWidth(12);
    script.release({80, 80}); // the lift-off point is not added

    ASSERT_EQ(script.stack().undoStack().size(), 1u);
    const Json stroke = script.shapeJson();
    EXPECT_EQ(stroke["start"], point(10, 10));
    EXPECT_EQ(stroke["strokeWidth"], 12);
    const Json segments = stroke["segments"];
    // Three moves, one of them a repeat, give two segments. Each segment starts where the last one
    // ended, beginning at the press point (10, 10).
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (Json{{"a", point(10, 10)}, {"b", point(30, 10)}, {"width", 10}}));
    EXPECT_EQ(segments[1], (Json{{"a", point(30, 10)}, {"b", point(50, 30)}, {"width", 10}}));
    EXPECT_TRUE(isColour(script.shown(), 20, 10, Qt::red));

    // Undo and redo act on the single step, removing and restoring the whole stroke at once.
    script.stack().undo();
    EXPECT_TRUE(isClear(script.shown(), 20, 10));
    script.stack().redo();
    EXPECT_TRUE(isColour(script.shown(), 20, 10, Qt::red));
}

TEST_F(PenFixture, ACancelledTouchStillCommitsItsStroke)
{
    script.press({10, 10});
    script.move({60, 10});
    // Cancel still commits the stroke made so far: one shape holding the one segment from (10, 10)
    // to (60, 10).
    script.cancel();
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    EXPECT_EQ(script.shapeJson()["segments"].size(), 1u);
}

TEST_F(PenFixture, ATranslucentStrokeDoesNotDarkenWhereItCrossesItselfWhileDrawn)
{
    script.settings().setStrokeColor(colors::red.withAlpha(0.5));
    script.settings().setStrokeWidth(16);
    script.press({10, 50});
    script.move({90, 50});
    script.move({90, 80});
    script.move({50, 80});
    script.move({50, 20}); // crosses the first segment at (50, 50)
    // (30, 50) is covered once, and (50, 50) is covered by both the first and the last segment.
    // Both must read alpha 0.5, so the preview must not paint the segments one over another.
    const QColor once = script.shown().pixelColor(30, 50);
    const QColor crossing = script.shown().pixelColor(50, 50);
    EXPECT_NEAR(once.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(crossing.alphaF(), 0.5, 0.01);
    script.release({50, 20});
    // Committed with its own colour.
    EXPECT_EQ(script.shapeJson()["strokeColor"], "#ff00007f");
}

TEST_F(PenFixture, SpeedThinsTheStrokeWhenAsked)
{
    // Turned on before the drag, so each segment's width comes from the speed of the move that
    // made it.
    pen->setVelocityBasedWidth(true);
    script.settings().setStrokeWidth(20);
    // Fast moves: 60 points a sixtieth of a second, 3600 points per second.
    script.drag({{0, 10}, {60, 10}, {120, 10}, {180, 10}});
    const Json segments = script.shapeJson()["segments"];
    // Four points give three segments, each carrying its own width.
    ASSERT_EQ(segments.size(), 3u);
    // 20 / (0.6 x 6 + 0.4 x 0) is below three quarters of the base: 15, then a quarter less each time.
    EXPECT_DOUBLE_EQ(segments[0]["width"].get<double>(), 15);
    EXPECT_DOUBLE_EQ(segments[1]["width"].get<double>(), 11.25);
    EXPECT_DOUBLE_EQ(segments[2]["width"].get<double>(), 8.4375);
}

TEST(Eraser, ClearsProgressivelyAndOnlyTheDrawing)
{
    // A green rectangle with no outline covers the whole 100 by 100 canvas, so the eraser has
    // something to clear.
    CanvasScript script(QSizeF(100, 100));
    script.settings().setFillColor(colors::green);
    script.settings().setStrokeColor(std::nullopt);
    script.use(std::make_shared<RectTool>());
    script.drag({{0, 0}, {100, 100}});
    auto eraser = std::make_shared<EraserTool>();
    EXPECT_TRUE(eraser->isProgressive());
    EXPECT_EQ(eraser->name(), QStringLiteral("Eraser"));
    script.use(eraser);
    script.settings().setStrokeWidth(10);

    script.press({10, 50});
    script.move({30, 50});
    // Erasing shows at once, during the stroke, before anything is committed.
    EXPECT_TRUE(isClear(script.shown(), 20, 50));
    script.move({60, 50});
    script.move({90, 50});
    // Earlier pieces stay cleared while only the newest one is drawn.
    EXPECT_TRUE(isClear(script.shown(), 20, 50));
    EXPECT_TRUE(isClear(script.shown(), 60, 50));
    // (50, 20) lies 30 above the stroke, well outside its width of 10, so the rectangle there is
    // untouched.
    EXPECT_TRUE(isColour(script.shown(), 50, 20, Qt::green));
    script.release({90, 50});

    // The eraser commits as a shape of its own after the rectangle, marked isEraser, rather than
    // changing the rectangle.
    ASSERT_EQ(script.drawing().shapes().size(), 2u);
    EXPECT_EQ(script.shapeJson(1)["isEraser"], true);
    EXPECT_TRUE(isClear(script.shown(), 40, 50));
    EXPECT_TRUE(isColour(script.shown(), 40, 20, Qt::green));

    // A tap clears a disc.
    script.tap({50, 85});
    EXPECT_TRUE(isClear(script.shown(), 50, 85));
    EXPECT_EQ(script.shapeJson(2)["isEraser"], true);
    EXPECT_EQ(script.shapeJson(2)["segments"], Json::array());

    // The undo stack holds the rectangle, the eraser stroke and the tap. Two undos remove the tap
    // and the stroke, so green returns under the old stroke.
    script.stack().undo();
    script.stack().undo();
    EXPECT_TRUE(isColour(script.shown(), 40, 50, Qt::green));
}

} // namespace
} // namespace limnery::test
