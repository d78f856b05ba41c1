/*
 * Drives shape tools through CanvasScript, which feeds presses, moves, releases and cancels to a
 * canvas and exposes its drawing, undo stack, settings and shown image, then checks the JSON each
 * committed shape writes. A table of two-point tools lets one test run the same gestures against
 * every kind, each in a fresh script so undo counts start at zero. The angle tests share one
 * AngleTool instance whose state survives between its two drags. They check that both legs end as
 * a single undo step even when a tool switch, another step, an undo or a replaced drawing comes in
 * between.
 */
#include "CanvasScript.h"

#include <functional>

namespace limnery::test {
namespace {

// One row of the table: how to make the tool, the name it must report, the "type" it writes, and
// whether its kind writes a fill colour.
struct ToolCase
{
    // Called once per case inside the loop, so every case gets its own tool rather than one left
    // in some state by an earlier case.
    std::function<DrawingToolPtr()> make;
    const char *name;
    // Not unique per row: Line and Arrow both write "Line", and Pentagon and Triangle both write
    // "Ngon". Only the keys in extra set them apart.
    const char *type;
    /** Keys besides a, b and the stroke that tell the kind apart. */
    Json extra;
    // When false, the written shape must have no fillColor key at all, even though a fill colour
    // is set in the settings.
    bool hasFill;
};

std::vector<ToolCase> twoPointTools()
{
    return {
        {[] { return std::make_shared<LineTool>(); }, "Line", "Line", Json::object(), false},
        {[] { return std::make_shared<ArrowTool>(); }, "Arrow", "Line", Json{{"arrowStyle", "standard"}}, false},
        {[] { return std::make_shared<RectTool>(); }, "Rectangle", "Rectangle", Json::object(), true},
        {[] { return std::make_shared<EllipseTool>(); }, "Ellipse", "Ellipse", Json::object(), true},
        {[] { return std::make_shared<StarTool>(); }, "Star", "Star", Json::object(), true},
        {[] { return std::make_shared<PentagonTool>(); }, "Pentagon", "Ngon", Json{{"sides", 5}}, true},
        {[] { return std::make_shared<TriangleTool>(); }, "Triangle", "Ngon", Json{{"sides", 3}}, true},
    };
}

TEST(ShapeTools, EachDragMakesOneShapeOfItsKindWithTheSettings)
{
    for (const ToolCase &c : twoPointTools()) {
        SCOPED_TRACE(c.name);
        CanvasScript script;
        // Set before the tool is used, so the press picks them up. Colours come back as
        // eight-digit hex with alpha, so red is written "#ff0000ff".
        script.settings().setStrokeColor(colors::red);
        script.settings().setFillColor(colors::yellow);
        script.settings().setStrokeWidth(4);
        const DrawingToolPtr tool = c.make();
        EXPECT_EQ(tool->name(), QString::fromUtf8(c.name));
        script.use(tool);

        script.press({20, 30});
        // One move is enough for the tool to paint its preview into the shown image, while the
        // drawing itself stays empty.
        script.move({60, 50});
        // In progress: drawn, not yet in the drawing.
        EXPECT_TRUE(script.drawing().shapes().empty());
        EXPECT_GT(paintedPixels(script.shown()), 0);
        script.move({150, 120});
        script.release({150, 120});

        // The release is the only thing that pushes a step: exactly one, whatever number of moves
        // came before.
        ASSERT_EQ(script.stack().undoStack().size(), 1u);
        const Json shape = script.shapeJson();
        EXPECT_EQ(shape["type"], c.type);
        // a is the press point and b the release point; the earlier move to (60, 50) leaves no
        // trace.
        EXPECT_EQ(shape["a"], point(20, 30));
        EXPECT_EQ(shape["b"], point(150, 120));
        EXPECT_EQ(shape["strokeColor"], "#ff0000ff");
        EXPECT_EQ(shape["strokeWidth"], 4);
        if (c.hasFill) {
            EXPECT_EQ(shape["fillColor"], "#ffff00ff");
        } else {
            EXPECT_FALSE(shape.contains("fillColor"));
        }
        // For Arrow this checks arrowStyle "standard"; for the two Ngon kinds it checks sides 5 or
        // 3.
        for (const auto &item : c.extra.items())
            EXPECT_EQ(shape[item.key()], item.value());
        // The plain Line must not write arrowStyle, so the two Line kinds differ by that one key.
        if (std::string(c.name) == "Line") {
            EXPECT_FALSE(shape.contains("arrowStyle"));
        }
        EXPECT_GT(paintedPixels(script.shown()), 0);

        // A second drag makes a new object with its own id.
        script.drag({{10, 10}, {40, 40}});
        ASSERT_EQ(script.drawing().shapes().size(), 2u);
        EXPECT_NE(script.shapeJson(0)["id"], script.shapeJson(1)["id"]);

        // Two undos take both shapes away, and the shown image is redrawn without them, down to
        // zero painted pixels.
        script.stack().undo();
        script.stack().undo();
        EXPECT_EQ(paintedPixels(script.shown()), 0);
        // Redo brings back only the first shape, which then carries its original release point.
        script.stack().redo();
        EXPECT_EQ(script.shapeJson()["b"], point(150, 120));
    }
}

// A tap is a press and release at one point, and it still commits a zero-size rectangle with a
// equal to b. A cancel after a move also commits, with b at the last moved point (50, 60), and
// pushes its own step, so the stack holds two.
TEST(ShapeTools, ATapOrACancelledDragCommitsTheShapeWhereTheFingerIs)
{
    CanvasScript script;
    script.use(std::make_shared<RectTool>());
    script.tap({70, 80});
    ASSERT_EQ(script.stack().undoStack().size(), 1u);
    EXPECT_EQ(script.shapeJson()["a"], point(70, 80));
    EXPECT_EQ(script.shapeJson()["b"], point(70, 80));

    script.press({10, 10});
    script.move({50, 60});
    script.cancel();
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    // Index 1 is the shape from the cancelled drag; index 0 is still the tapped one.
    EXPECT_EQ(script.shapeJson(1)["b"], point(50, 60));
}

// Settings changes made while the finger is down reach the ellipse being drawn: the release writes
// green and width 7, not the values in force at the press.
TEST(ShapeTools, ASettingsChangeDuringADragRestylesTheShapeInProgress)
{
    CanvasScript script;
    auto tool = std::make_shared<EllipseTool>();
    script.use(tool);
    script.press({10, 10});
    script.move({100, 100});
    script.settings().setStrokeColor(colors::green);
    script.settings().setStrokeWidth(7);
    // Confirms the drag is really still open when the settings change; otherwise the test would
    // only cover restyling between shapes.
    ASSERT_TRUE(tool->shapeInProgress());
    script.release({100, 100});
    EXPECT_EQ(script.shapeJson()["strokeColor"], "#00ff00ff");
    EXPECT_EQ(script.shapeJson()["strokeWidth"], 7);
    // Without a shape in progress a change only marks the image for re-rendering, which the canvas clears.
    EXPECT_FALSE(script.toolSettings().isPersistentBufferDirty());
}

// Keeps one AngleTool alive for the whole test and makes it active in SetUp. Tests can then switch
// away and back to the very same instance and read its state.
class AngleFixture : public testing::Test
{
protected:
    void SetUp() override { script.use(angle); }

    CanvasScript script;
    std::shared_ptr<AngleTool> angle = std::make_shared<AngleTool>();
};

// A first drag from (150, 100) to (100, 100) writes an angle with a at the press, b at the release
// and c folded back onto a. It leaves the tool waiting for the second leg.
TEST_F(AngleFixture, TwoDragsEndAsOneUndoStep)
{
    script.drag({{150, 100}, {120, 100}, {100, 100}});
    EXPECT_EQ(angle->state(), AngleTool::State::WaitingForSecondLeg);
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    Json first = script.shapeJson();
    EXPECT_EQ(first["a"], point(150, 100));
    EXPECT_EQ(first["b"], point(100, 100));
    EXPECT_EQ(first["c"], point(150, 100));

    // The second drag's start moves c to the touch at once.
    script.press({100, 60});
    EXPECT_EQ(script.shapeJson()["c"], point(100, 60));
    script.move({100, 40});
    script.release({100, 40});

    // After the second release the tool is idle again, and the whole angle still sits in the first
    // leg's single step, with nothing to redo.
    EXPECT_EQ(angle->state(), AngleTool::State::Idle);
    ASSERT_EQ(script.stack().undoStack().size(), 1u);
    EXPECT_FALSE(script.stack().canRedo());
    const Json whole = script.shapeJson();
    EXPECT_EQ(whole["type"], "Angle");
    EXPECT_EQ(whole["c"], point(100, 40));
    // From b, the leg to a goes 50 to the right and the leg to c goes 60 up, so the angle at b is
    // 90 degrees.
    EXPECT_EQ(AngleShape::angleInDegrees({150, 100}, {100, 100}, {100, 40}), 90);

    // One undo takes the whole angle, both legs, out of the drawing; redo brings it back finished.
    script.stack().undo();
    EXPECT_TRUE(script.drawing().shapes().empty());
    script.stack().redo();
    EXPECT_EQ(script.shapeJson()["c"], point(100, 40));
}

// A tap as the first leg gives a zero-length leg, with a and b both at (50, 50). The following
// drag sets c from its release while a stays put, and the stack still holds one step.
TEST_F(AngleFixture, TheFirstLegIsUndoableAloneAndATapMakesItOfZeroLength)
{
    script.tap({50, 50});
    EXPECT_EQ(script.shapeJson()["b"], point(50, 50));
    EXPECT_TRUE(script.stack().canUndo());
    script.drag({{50, 50}, {90, 50}});
    EXPECT_EQ(script.stack().undoStack().size(), 1u);
    EXPECT_EQ(script.shapeJson()["a"], point(50, 50));
    EXPECT_EQ(script.shapeJson()["c"], point(90, 50));
}

// Switching to a line tool and back keeps the half-made angle, because the same tool instance is
// used again. The second drag finishes it in place.
TEST_F(AngleFixture, ASwitchOfToolBetweenTheLegsContinuesTheSameAngle)
{
    script.drag({{150, 100}, {100, 100}});
    script.use(std::make_shared<LineTool>());
    script.use(angle);
    script.drag({{100, 60}, {100, 40}});
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    EXPECT_EQ(script.stack().undoStack().size(), 1u);
    EXPECT_EQ(script.shapeJson()["c"], point(100, 40));
}

// With a rectangle added between the two legs, the second leg changes the angle in place at index
// 0 rather than re-adding it. The rectangle stays at index 1, and two undos empty the drawing.
TEST_F(AngleFixture, TheSecondLegNeverUndoesAnotherStep)
{
    script.drag({{150, 100}, {100, 100}});
    const ShapePtr angleShape = script.drawing().shapes().front();
    // Another step lands on the stack between the two legs.
    auto rect = std::make_shared<RectShape>();
    script.stack().apply(AddShapeOperation(rect));
    script.drag({{100, 60}, {100, 40}});

    // The rectangle stays, and the angle stands once, finished, in its first leg's step.
    ASSERT_EQ(script.drawing().shapes().size(), 2u);
    EXPECT_EQ(script.drawing().shapes()[0], angleShape);
    EXPECT_EQ(script.drawing().shapes()[1], rect);
    EXPECT_EQ(script.stack().undoStack().size(), 2u);
    EXPECT_EQ(script.shapeJson(0)["c"], point(100, 40));
    script.stack().undo();
    script.stack().undo();
    EXPECT_TRUE(script.drawing().shapes().empty());
}

// Once the first leg's step is undone, the second leg adds the whole angle as a new step after the
// rectangle, and that new step leaves nothing to redo.
TEST_F(AngleFixture, ASecondLegAfterTheFirstWasUndoneAddsTheWholeAngle)
{
    auto rect = std::make_shared<RectShape>();
    script.stack().apply(AddShapeOperation(rect));
    script.drag({{150, 100}, {100, 100}});
    script.stack().undo(); // the first leg
    script.drag({{100, 60}, {100, 40}});
    ASSERT_EQ(script.drawing().shapes().size(), 2u);
    EXPECT_EQ(script.drawing().shapes()[0], rect);
    EXPECT_EQ(script.stack().undoStack().size(), 2u);
    EXPECT_FALSE(script.stack().canRedo());
    EXPECT_EQ(script.shapeJson(1)["c"], point(100, 40));
}

// Setting a new drawing resets the tool to idle, so the next drag is a fresh first leg with its
// own a and b, not the second leg of the old angle.
TEST_F(AngleFixture, AHalfAngleDoesNotCarryIntoAReplacingDrawing)
{
    script.drag({{150, 100}, {100, 100}});
    script.canvas.setDrawing(std::make_shared<Drawing>());
    EXPECT_EQ(angle->state(), AngleTool::State::Idle);
    script.drag({{10, 10}, {40, 10}});
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    EXPECT_EQ(script.shapeJson()["a"], point(10, 10));
    EXPECT_EQ(script.shapeJson()["b"], point(40, 10));
}

} // namespace
} // namespace limnery::test
