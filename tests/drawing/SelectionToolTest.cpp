/*
 * Checks the selection tool against a canvas holding a rectangle, a line over part of it, and a
 * text shape apart from both. A tap selects the topmost shape under the point and copies its style
 * into the settings. A tap on the selected shape goes to the delegate, or deselects when there is
 * no delegate. Dragging the selected shape moves it as one undoable step, cancelling puts it back,
 * and changing a setting restyles it with no step. The undo stack starts at 3, one step per added
 * shape, so any count above 3 means a recorded edit.
 */
#include "CanvasScript.h"

namespace limnery::test {
namespace {

// Records each shape the tool reports as tapped while it was already selected.
class TapRecorder final : public SelectionToolDelegate
{
public:
    void selectionToolDidTapOnAlreadySelectedShape(const ShapePtr &shape) override { tapped.push_back(shape); }
    std::vector<ShapePtr> tapped;
};

/** A rectangle under an overlapping line and a text shape apart, drawn with the rectangle tool and friends. */
class SelectionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        rect = std::make_shared<RectShape>();
        rect->setA({20, 20});
        rect->setB({100, 100});
        rect->setStrokeColor(colors::blue);
        rect->setFillColor(colors::yellow);
        rect->setStrokeWidth(6);
        line = std::make_shared<LineShape>();
        line->setA({60, 60});
        line->setB({160, 60});
        line->setStrokeColor(colors::green);
        line->setStrokeWidth(4);
        text = std::make_shared<TextShape>();
        // The text's box is 40 by 20, centred on its origin, and the transform moves it to (150,
        // 150), clear of the other two shapes.
        text->setBoundingRect({-20, -10, 40, 20});
        text->setTransform({{150, 150}, 0, 1});
        // Added in this order, so the line lies above the rectangle and the undo stack holds three
        // steps.
        for (const ShapePtr &shape : {ShapePtr(rect), ShapePtr(line), ShapePtr(text)})
            script.stack().apply(AddShapeOperation(shape));
        // These differ from every shape's style, so selecting a shape changes each value it shows.
        script.settings().setStrokeColor(colors::red);
        script.settings().setFillColor(std::nullopt);
        script.settings().setStrokeWidth(20);
        script.use(tool);
        // Forgets the events raised during setup, so each test sees only its own.
        script.delegate->events.clear();
    }

    CanvasScript script;
    std::shared_ptr<TapRecorder> recorder = std::make_shared<TapRecorder>();
    // The tool holds the recorder as its delegate.
    std::shared_ptr<SelectionTool> tool = std::make_shared<SelectionTool>(recorder);
    std::shared_ptr<RectShape> rect;
    std::shared_ptr<LineShape> line;
    std::shared_ptr<TextShape> text;
};

TEST_F(SelectionFixture, ATapSelectsTheTopmostShapeAndShowsItsStyle)
{
    script.tap({70, 60}); // rectangle and line overlap here
    EXPECT_EQ(script.toolSettings().selectedShape(), line);
    EXPECT_EQ(script.settings().strokeColor(), colors::green);
    EXPECT_EQ(script.settings().strokeWidth(), 4);
    EXPECT_EQ(script.settings().fillColor(), std::nullopt); // a line has no fill to show
    EXPECT_TRUE(script.canvas.selectionIndicator().visible);

    script.tap({30, 90});
    EXPECT_EQ(script.toolSettings().selectedShape(), rect);
    EXPECT_EQ(script.settings().fillColor(), colors::yellow);
    EXPECT_EQ(script.settings().strokeColor(), colors::blue);
    EXPECT_EQ(script.settings().strokeWidth(), 6);
    // The host hears of each value that changed, once (and of each touch's start).
    QStringList events = script.delegate->events;
    events.removeAll(QStringLiteral("start Selection"));
    events.sort();
    // The line brings red to green and 20 to 4; its fill stays none, which raises no event. The
    // rectangle then brings yellow, blue and 6, giving five events in all.
    EXPECT_EQ(events, (QStringList{QStringLiteral("fill #ffff00ff"), QStringLiteral("stroke #0000ffff"),
                                   QStringLiteral("stroke #00ff00ff"), QStringLiteral("width 4"), QStringLiteral("width 6")}));

    // A text shape has no style to show; empty canvas clears the selection.
    script.tap({150, 150});
    EXPECT_EQ(script.toolSettings().selectedShape(), text);
    // The stroke stays at the rectangle's blue, because the text shows no style.
    EXPECT_EQ(script.settings().strokeColor(), colors::blue);
    script.tap({190, 10});
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
    EXPECT_FALSE(script.canvas.selectionIndicator().visible);
    // Selecting changes no shape and records no step.
    EXPECT_EQ(script.stack().undoStack().size(), 3u);
    EXPECT_EQ(rect->strokeWidth(), 6);
}

TEST_F(SelectionFixture, ATapOnTheSelectedShapeGoesToTheDelegateOrDeselects)
{
    script.tap({30, 30});
    ASSERT_EQ(script.toolSettings().selectedShape(), rect);
    script.tap({70, 60}); // the line is on top here, but the selected shape is asked first
    ASSERT_EQ(recorder->tapped.size(), 1u);
    EXPECT_EQ(recorder->tapped[0], rect);
    EXPECT_EQ(script.toolSettings().selectedShape(), rect);
    // The tap leaves the shape's transform as it was.
    EXPECT_EQ(rect->transform(), ShapeTransform::identity());

    // With an empty delegate, a tap on the selected shape clears the selection instead.
    tool->setDelegate({});
    script.tap({30, 30});
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
}

TEST_F(SelectionFixture, DraggingTheSelectedShapeMovesItAsOneStep)
{
    script.tap({30, 30});
    script.press({30, 30});
    script.move({50, 40});
    // Moving from (30, 30) to (50, 40) translates the shape by the finger's offset, (20, 10).
    EXPECT_EQ(rect->transform().translation, QPointF(20, 10));
    // Shown moved at once, from the re-rendered committed image.
    EXPECT_TRUE(isColour(script.shown(), 115, 100, Qt::yellow));
    script.move({60, 10});
    script.release({60, 10});
    // The final offset is (60, 10) minus (30, 30). The whole drag is recorded as a single fourth
    // step.
    EXPECT_EQ(rect->transform(), (ShapeTransform{{30, -20}, 0, 1}));
    EXPECT_EQ(script.stack().undoStack().size(), 4u);
    EXPECT_EQ(script.shapeJson(0)["transform"]["translation"], point(30, -20));

    script.stack().undo();
    EXPECT_EQ(rect->transform(), ShapeTransform::identity());
    // Back at identity, the transform key is left out of the JSON.
    EXPECT_FALSE(script.shapeJson(0).contains("transform"));
    script.stack().redo();
    EXPECT_EQ(rect->transform().translation, QPointF(30, -20));
}

TEST_F(SelectionFixture, ACancelledMoveReturnsTheShapeWithoutAStep)
{
    rect->setTransform({{5, 5}, 0.25, 1.5});
    script.tap({40, 40});
    ASSERT_EQ(script.toolSettings().selectedShape(), rect);
    script.press({40, 40});
    script.move({90, 90});
    script.cancel();
    // The transform returns exactly to its earlier value, rotation and scale included, not to
    // identity.
    EXPECT_EQ(rect->transform(), (ShapeTransform{{5, 5}, 0.25, 1.5}));
    EXPECT_EQ(script.stack().undoStack().size(), 3u);
}

TEST_F(SelectionFixture, ADragOffTheSelectedShapeMovesNothingAndKeepsTheSelection)
{
    script.tap({30, 30});
    // The drag starts on empty canvas, away from the selected rectangle.
    script.drag({{180, 20}, {150, 40}});
    EXPECT_EQ(rect->transform(), ShapeTransform::identity());
    EXPECT_EQ(script.toolSettings().selectedShape(), rect);
    EXPECT_EQ(script.stack().undoStack().size(), 3u);
}

TEST_F(SelectionFixture, ChangingASettingRestylesTheSelectedShapeInPlaceWithoutAStep)
{
    script.tap({30, 30});
    script.settings().setStrokeColor(colors::red);
    script.settings().setFillColor(std::nullopt);
    EXPECT_EQ(rect->strokeColor(), colors::red);
    EXPECT_EQ(rect->fillColor(), std::nullopt);
    EXPECT_EQ(script.shapeJson(0)["fillColor"], nullptr);
    // (40, 40) lies inside the rectangle, past its 6-wide stroke, so without a fill it is clear.
    EXPECT_TRUE(isClear(script.shown(), 40, 40)); // re-rendered without its fill
    EXPECT_EQ(script.stack().undoStack().size(), 3u);
    script.stack().undo(); // undoes the text's add, not the restyle
    EXPECT_EQ(rect->strokeColor(), colors::red);
}

TEST_F(SelectionFixture, ChoosingAnotherToolClearsTheSelection)
{
    script.tap({30, 30});
    script.use(std::make_shared<PenTool>());
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
    EXPECT_FALSE(script.canvas.selectionIndicator().visible);
}

} // namespace
} // namespace limnery::test
