/*
 * Tests TextTool, which makes a text shape where the canvas is tapped and opens it for typing
 * through its editing view. Editing ends on a tap away, a tool switch, an undo or endEditing.
 * Typing is folded into the step that added or opened the shape, while moving, resizing, rotating,
 * narrowing and deleting through the view's controls each push a step of their own. Most tests
 * measure text with monospaced so boxes come out in round numbers, and LaidOutTextFixture uses the
 * real layout where drawn pixels are checked. HostRecorder takes the delegate callbacks, so tests
 * can steer where new text goes and see what the host was told.
 */
#include "CanvasScript.h"

#include <QPainter>

#include <climits>
#include <cmath>

namespace limnery::test {
namespace {

using Type = TextShapeEditingView::DragActionType;

/**
 * A monospaced stand-in for text measuring, so that boxes have round
 * numbers: at size 24 a character is 10 wide and a line 20 high; lines wrap
 * at whole characters.
 */
QSizeF monospaced(const QString &text, const QString &, double fontSize, double width)
{
    const double charWidth = fontSize / 2.4;
    const double lineHeight = fontSize / 1.2;
    // An infinite width never wraps; otherwise at least one character fits per line. The 1e-9
    // keeps an exact multiple such as 80 / 10 from flooring to 7.
    const int perLine = !std::isfinite(width) ? INT_MAX : std::max(1, int(std::floor(width / charWidth + 1e-9)));
    int lines = 0;
    int widest = 0;
    // Only "\n" splits paragraphs, and an empty paragraph still takes a line. With width 80 at
    // size 24, "abcdefghij" fits 8 characters per line, so it takes 2 lines and measures 80 by 40.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const int n = int(paragraph.size());
        lines += std::max(1, (n + perLine - 1) / perLine);
        widest = std::max(widest, std::min(n, perLine));
    }
    // Empty text therefore measures 0 wide and one line high.
    return {widest * charWidth, lines * lineHeight};
}

class HostRecorder final : public TextToolDelegate
{
public:
    // placementOffset defaults to zero, so new text goes exactly where tapped unless a test moves
    // it.
    QPointF textToolPointForNewText(QPointF tapped) override { return tapped + placementOffset; }
    void textToolDidTapAway(QPointF tapped) override { tappedAway.push_back(tapped); }
    void textToolDidUpdateEditingViewTransform(TextShapeEditingView &, const ShapeTransform &transform) override
    {
        lastTransform = transform;
    }

    QPointF placementOffset;
    std::vector<QPointF> tappedAway;
    // Stays empty until the tool reports a transform, so a test can tell whether it was told at
    // all.
    std::optional<ShapeTransform> lastTransform;
};

class TextFixture : public testing::Test
{
protected:
    // The tool is built here rather than in a member initialiser, so that the virtual measurer()
    // reaches a subclass's override.
    void SetUp() override
    {
        tool = std::make_shared<TextTool>(host, measurer());
        // The stroke colour in the settings becomes the text's fill colour.
        script.settings().setStrokeColor(colors::red);
        script.use(tool);
    }
    virtual TextMeasurer measurer() const { return monospaced; }

    // Reads the first shape in the drawing as text, so tests using it must have a text shape at
    // index 0.
    TextShape &shape() const { return static_cast<TextShape &>(*script.drawing().shapes().at(0)); }
    TextView &keyboard() const { return tool->editingView().textView(); }
    /** What a person types: each keystroke changes the text by one character. */
    void type(const QString &text)
    {
        // Each call appends one character to whatever the text view holds, so "ab" arrives as the
        // edits "a" and then "ab".
        for (qsizetype i = 1; i <= text.size(); ++i)
            keyboard().userDidEdit(keyboard().text() + text.at(i - 1));
    }

    // The drawing's width of 400 is what new boxes wrap at and what the edge tests narrow against.
    CanvasScript script{QSizeF(400, 300)};
    std::shared_ptr<HostRecorder> host = std::make_shared<HostRecorder>();
    std::shared_ptr<TextTool> tool;
};

/** Measured by the text shapes' own layout, for tests that look at the drawn text. */
class LaidOutTextFixture : public TextFixture
{
protected:
    TextMeasurer measurer() const override { return TextView::layoutMeasurer(); }
};

// A tap on empty canvas adds an empty text shape and opens it. The shape is marked as edited and
// becomes the selected shape, its editing view becomes the interactive view, and the text view
// takes focus in the settings' red. Undoing the add reverses all of that.
TEST_F(TextFixture, ATapOnEmptyCanvasMakesATextShapeThereAsOneStep)
{
    script.tap({100, 100});
    EXPECT_EQ(tool->state(), TextTool::State::Editing);
    ASSERT_EQ(script.stack().undoStack().size(), 1u);
    const Json text = script.shapeJson();
    EXPECT_EQ(text["type"], "Text");
    EXPECT_EQ(text["text"], "");
    EXPECT_EQ(text["fillColor"], "#ff0000ff");
    EXPECT_EQ(text["fontName"], "Helvetica Neue");
    EXPECT_EQ(text["fontSize"], 24);
    EXPECT_EQ(text["transform"]["translation"], point(100, 100));
    // Never narrower than 44, centred on the tap, 2 to the right.
    EXPECT_EQ(text["boundingRect"], Json::array({point(-20, -10), point(44, 20)}));
    EXPECT_TRUE(shape().isBeingEdited());
    EXPECT_EQ(script.toolSettings().selectedShape().get(), &shape());
    EXPECT_EQ(script.toolSettings().interactiveView().get(), &tool->editingView());
    EXPECT_TRUE(keyboard().isFirstResponder());
    EXPECT_EQ(keyboard().textColor(), colors::red);

    script.stack().undo();
    EXPECT_TRUE(script.drawing().shapes().empty());
    EXPECT_EQ(tool->state(), TextTool::State::Idle);
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
}

TEST_F(TextFixture, TypedTextIsFoldedIntoTheAddAndATapAwayEndsEditing)
{
    script.tap({100, 100});
    type(QStringLiteral("Hello world"));
    EXPECT_EQ(shape().text(), QStringLiteral("Hello world"));
    // "Hello world" is 11 characters, so the box is 110 by 20, centred 2 right of the translation:
    // its left edge is at -55 + 2 = -53.
    expectRect(shape().boundingRect(), QRectF(-53, -10, 110, 20));
    // (300, 250) lies outside the box, so this is a tap away.
    script.tap({300, 250});
    EXPECT_EQ(tool->state(), TextTool::State::Idle);
    EXPECT_FALSE(shape().isBeingEdited());
    EXPECT_FALSE(keyboard().isFirstResponder());
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
    // Still selected, and the host hears of the tap away.
    EXPECT_EQ(script.toolSettings().selectedShape().get(), &shape());
    ASSERT_EQ(host->tappedAway.size(), 1u);
    EXPECT_EQ(host->tappedAway[0], QPointF(300, 250));
    // The typing is folded into the add, so there is still only one step.
    ASSERT_EQ(script.stack().undoStack().size(), 1u);

    script.stack().undo();
    EXPECT_TRUE(script.drawing().shapes().empty());
    script.stack().redo();
    EXPECT_EQ(shape().text(), QStringLiteral("Hello world"));
}

TEST_F(TextFixture, EditingAnExistingTextCommitsOneStepAndTakesTheSettings)
{
    script.tap({100, 100});
    type(QStringLiteral("ab"));
    script.tap({300, 250});
    script.settings().setStrokeColor(colors::blue);

    // Tapping the existing text opens it again and restyles it at once from the current settings,
    // now blue.
    script.tap({100, 100});
    EXPECT_EQ(tool->state(), TextTool::State::Editing);
    EXPECT_EQ(shape().fillColor(), colors::blue);
    type(QStringLiteral("cd"));
    script.tap({300, 250});
    // Reopening and typing push a second step, and undoing it gives back "ab".
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    EXPECT_EQ(shape().text(), QStringLiteral("abcd"));
    script.stack().undo();
    EXPECT_EQ(shape().text(), QStringLiteral("ab"));
}

TEST_F(LaidOutTextFixture, TheTextIsDrawnWhereItWasTypedOnceEditingEnds)
{
    script.tap({100, 100});
    type(QStringLiteral("Crack"));
    // Being edited, the text is not drawn on the canvas: the editor shows it.
    EXPECT_EQ(paintedPixels(script.shown()), 0);
    // The box in canvas coordinates: the shape's box moved by its translation.
    const QRectF box = shape().boundingRect().translated(100, 100);
    script.tap({300, 250});
    const QImage &shown = script.shown();
    const int inside = paintedPixels(shown.copy(box.toAlignedRect()));
    EXPECT_GT(inside, 50);
    // Every painted pixel lies inside the box's aligned rectangle.
    EXPECT_EQ(inside, paintedPixels(shown)); // nothing outside the box
}

TEST_F(TextFixture, ATapInsideTheEditedTextKeepsEditing)
{
    script.tap({100, 100});
    type(QStringLiteral("abcdef"));
    // "abcdef" gives a box from x 72 to 132 and y 90 to 110 on the canvas, so (110, 105) falls
    // inside it.
    script.tap({110, 105});
    EXPECT_EQ(tool->state(), TextTool::State::Editing);
    EXPECT_TRUE(host->tappedAway.empty());
    EXPECT_TRUE(keyboard().isFirstResponder());
}

TEST_F(TextFixture, ACompositionInProgressIsNotWrittenIntoTheShape)
{
    script.tap({100, 100});
    type(QStringLiteral("ab"));
    // The second argument is marked text still being composed. It shows in the text view but stays
    // out of the shape.
    keyboard().userDidEdit(QStringLiteral("ab"), QStringLiteral("ka"));
    EXPECT_EQ(shape().text(), QStringLiteral("ab"));
    EXPECT_EQ(keyboard().markedText(), QStringLiteral("ka"));
    // The shape takes the text only once the composition ends in a plain edit.
    keyboard().userDidEdit(QString::fromUtf8("ab\u304b"));
    EXPECT_EQ(shape().text(), QString::fromUtf8("ab\u304b"));
}

TEST_F(TextFixture, TheDeleteControlRemovesTheShapeAsOneStep)
{
    script.tap({100, 100});
    type(QStringLiteral("x"));
    // 2 left of the text view and 10 above it: inside the standard delete control.
    EXPECT_EQ(tool->editingView().getDragActionType({78, 80}), Type::Delete);
    // The text's centre is on no control.
    EXPECT_EQ(tool->editingView().getDragActionType({100, 100}), std::nullopt);
    // The delete tap removes the shape and clears the selection and the interactive view. It is
    // also reported to the host as a tap away.
    script.tap({78, 80});
    EXPECT_TRUE(script.drawing().shapes().empty());
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
    EXPECT_EQ(host->tappedAway.size(), 1u);
    // The two steps are the add, with its typing, and the delete. Undoing the delete gives the
    // text back, closed.
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    script.stack().undo();
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    EXPECT_EQ(shape().text(), QStringLiteral("x"));
    EXPECT_FALSE(shape().isBeingEdited());
}

TEST_F(LaidOutTextFixture, SwitchingToolsWhileTypingCommitsAndDrawsTheTextAgain)
{
    script.tap({100, 100});
    type(QStringLiteral("note"));
    // Switching tools ends the editing: the text is committed within the add's single step,
    // deselected, and drawn on the canvas again.
    script.use(std::make_shared<PenTool>());
    EXPECT_FALSE(shape().isBeingEdited());
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
    EXPECT_EQ(script.stack().undoStack().size(), 1u);
    EXPECT_EQ(shape().text(), QStringLiteral("note"));
    EXPECT_GT(paintedPixels(script.shown()), 0);
}

// Escape in the editor: typing ends as after a tap away, without a tap for the host to hear of.
TEST_F(LaidOutTextFixture, EndingTheEditingKeepsTheTypingAsOneStepAndTheShapeSelected)
{
    // Returns false and changes nothing when no text is open.
    EXPECT_FALSE(tool->endEditing(script.canvas.toolOperationContext())) << "nothing is edited";

    script.tap({100, 100});
    type(QStringLiteral("note"));
    ASSERT_TRUE(tool->endEditing(script.canvas.toolOperationContext()));
    EXPECT_EQ(tool->state(), TextTool::State::Idle);
    EXPECT_FALSE(shape().isBeingEdited());
    EXPECT_FALSE(keyboard().isFirstResponder());
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
    EXPECT_EQ(script.toolSettings().selectedShape().get(), &shape());
    EXPECT_TRUE(host->tappedAway.empty());
    EXPECT_EQ(shape().text(), QStringLiteral("note"));
    EXPECT_TRUE(script.toolSettings().isPersistentBufferDirty()) << "the text is to be drawn again";
    // The text is drawn only on refresh, once the persistent buffer is dirty.
    script.canvas.refresh();
    EXPECT_GT(paintedPixels(script.shown()), 0);
    ASSERT_EQ(script.stack().undoStack().size(), 1u) << "the typing folded into the add";

    // Opened again and moved, then ended before the finger is lifted: the move is put back.
    script.tap({100, 100});
    ASSERT_EQ(tool->state(), TextTool::State::Editing);
    type(QStringLiteral("s"));
    script.press({100, 100});
    script.move({140, 150});
    ASSERT_EQ(tool->state(), TextTool::State::Dragging);
    // Ending the editing during a drag puts the text back at its translation from before the drag,
    // and the tool then ignores the rest of that drag.
    ASSERT_TRUE(tool->endEditing(script.canvas.toolOperationContext()));
    EXPECT_EQ(shape().transform().translation, QPointF(100, 100));
    script.move({160, 170});
    script.release({160, 170});
    EXPECT_EQ(shape().transform().translation, QPointF(100, 100)) << "the rest of the drag moves nothing";
    EXPECT_EQ(shape().text(), QStringLiteral("notes"));
    // The second typing, one step; the cut-short move, none.
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    script.stack().undo();
    EXPECT_EQ(shape().text(), QStringLiteral("note"));
}

TEST_F(LaidOutTextFixture, UndoingTheAddWhileTypingEndsEditingAndRedoShowsTheText)
{
    script.tap({100, 100});
    type(QStringLiteral("gone"));
    // Undoing the add while typing also ends the editing; redo brings back the typed text, closed
    // and drawn.
    script.stack().undo();
    EXPECT_EQ(tool->state(), TextTool::State::Idle);
    EXPECT_EQ(script.toolSettings().interactiveView(), nullptr);
    script.stack().redo();
    EXPECT_FALSE(shape().isBeingEdited());
    EXPECT_EQ(shape().text(), QStringLiteral("gone"));
    EXPECT_GT(paintedPixels(script.shown()), 0);
}

TEST_F(TextFixture, NewTextGoesWhereTheHostSaysAndTheLowestTextIsOpened)
{
    host->placementOffset = QPointF(0, -40);
    // With offset (0, -40), the tap at (100, 140) places the text at (100, 100).
    script.tap({100, 140});
    EXPECT_EQ(shape().transform().translation, QPointF(100, 100));
    script.tap({300, 250});
    // This tap lands on the first text's box, so it opens that text instead of adding a new one.
    script.tap({110, 100}); // a second text overlapping the first
    ASSERT_EQ(script.drawing().shapes().size(), 1u);
    script.tap({300, 250});
    host->placementOffset = QPointF();
    // With no offset, this tap on empty canvas adds a second text, and the tap at (10, 10) is a
    // tap away from it.
    script.tap({300, 200});
    script.tap({10, 10});
    ASSERT_EQ(script.drawing().shapes().size(), 2u);
    // Moved directly, with no undo step, onto the first text so that the two overlap at the next
    // tap.
    static_cast<TextShape &>(*script.drawing().shapes()[1]).setTransform({{100, 100}, 0, 1});
    script.tap({100, 100});
    // Of the two overlapping texts, the one at index 0 is opened.
    EXPECT_EQ(tool->selectedShape().get(), &shape());
}

TEST_F(TextFixture, BoxesWrapAtTheDrawingsWidth)
{
    // The widest line fits the drawing's width (400 here, above the initial 320).
    script.tap({200, 100});
    EXPECT_EQ(tool->maxWidth(), 400);
    type(QString(50, QLatin1Char('w')));
    // Centred on 200, a 400-wide box reaches neither edge.
    expectRect(shape().boundingRect(), QRectF(-198, -20, 400, 40));
}

TEST_F(TextFixture, NarrowingAtTheLeftAndRightEdges)
{
    script.tap({30, 200});
    type(QStringLiteral("abcdefghij"));
    const auto &text = tool->selectedShape();
    // 100 wide, 20 past x 0: wrapped at 80.
    expectRect(text->boundingRect(), QRectF(-38, -20, 80, 40));
    // A tap away, so the next tap makes a new text.
    script.tap({200, 20});

    script.tap({380, 200});
    type(QStringLiteral("abcdefghij"));
    // 30 past the right edge at 400: wrapped at 70.
    expectRect(tool->selectedShape()->boundingRect(), QRectF(-33, -20, 70, 40));
}

TEST_F(TextFixture, ANewFontSizeRefitsTheEditedBox)
{
    script.tap({100, 100});
    type(QStringLiteral("abc"));
    script.settings().setFontSize(48);
    EXPECT_EQ(shape().fontSize(), 48);
    expectRect(shape().boundingRect(), QRectF(-28, -20, 60, 40));
}

TEST_F(TextFixture, DraggingTheTextMovesItAsOneStepAndACancelPutsItBack)
{
    script.tap({100, 100});
    type(QStringLiteral("move me"));
    // A press inside the box starts a move, and the text follows the drag to its last point.
    script.drag({{100, 100}, {115, 90}, {130, 80}});
    EXPECT_EQ(shape().transform().translation, QPointF(130, 80));
    // Typing, committed at the drag's start, and the move: one step each after the add.
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    // The host and the editing view both receive the final transform.
    EXPECT_EQ(host->lastTransform->translation, QPointF(130, 80));
    EXPECT_EQ(tool->editingView().shapeTransform().translation, QPointF(130, 80));
    // Undoing the move keeps the typed text, which belongs to the add.
    script.stack().undo();
    EXPECT_EQ(shape().transform().translation, QPointF(100, 100));
    EXPECT_EQ(shape().text(), QStringLiteral("move me"));

    script.press({100, 100});
    script.move({150, 150});
    EXPECT_EQ(shape().transform().translation, QPointF(150, 150));
    // A cancel puts the text back and pushes no step.
    script.cancel();
    EXPECT_EQ(shape().transform().translation, QPointF(100, 100));
    EXPECT_EQ(script.stack().undoStack().size(), 1u);
}

TEST_F(TextFixture, TheResizeAndRotateControlScalesAndTurnsAboutTheCentre)
{
    script.tap({100, 100});
    // Standard control: 5 right of the text view (which is 3 wider than the box), 4 below it.
    expectRect(tool->editingView().controlRect(tool->editingView().controls()[1]), QRectF(32, 14, 36, 36));
    // With translation (100, 100), the control covers canvas x 132 to 168 and y 114 to 150, which
    // contains (150, 130).
    EXPECT_EQ(tool->editingView().getDragActionType({150, 130}), Type::ResizeAndRotate);
    // Scaling and turning happen about the translation point. Relative to it, the drag goes from
    // (50, 30) to (0, 100), so the scale is the ratio of lengths, 100 / hypot(50, 30). The
    // rotation is the change in direction, pi/2 minus atan2(30, 50).
    script.drag({{150, 130}, {160, 150}, {100, 200}});
    // The add plus one resize-and-rotate step.
    EXPECT_EQ(script.stack().undoStack().size(), 2u);
    const ShapeTransform t = shape().transform();
    EXPECT_EQ(t.translation, QPointF(100, 100));
    EXPECT_NEAR(t.scale, 100 / std::hypot(50, 30), 1e-12);
    EXPECT_NEAR(t.rotation, M_PI / 2 - std::atan2(30, 50), 1e-12);
    script.stack().undo();
    EXPECT_EQ(shape().transform(), ShapeTransform({100, 100}, 0, 1));
}

TEST(DragHandlers, ResizeAndRotateWithTheWorkedNumbers)
{
    auto shape = std::make_shared<TextShape>();
    shape->setTransform({{50, 60}, 0.25, 2});
    ResizeAndRotateHandler handler(shape, {});
    handler.setStartPoint({150, 60});
    // The start (150, 60) is 100 right of the centre (50, 60), at angle 0, and (50, -90) is 150
    // above it, at angle -pi/2. So the scale goes from 2 to 2 * 150 / 100 = 3, the rotation
    // becomes 0.25 + (-pi/2 - 0), and the translation never moves.
    const ShapeTransform t = handler.transformFor({50, -90});
    EXPECT_EQ(t.translation, QPointF(50, 60));
    EXPECT_DOUBLE_EQ(t.scale, 3);
    EXPECT_DOUBLE_EQ(t.rotation, 0.25 - M_PI / 2);

    // On the centre there is nothing to scale by: the smallest scale, never 0.
    EXPECT_DOUBLE_EQ(handler.transformFor({50, 60}).scale, ResizeAndRotateHandler::minimumScale);
    // The centre has no direction, so the rotation keeps its value.
    EXPECT_DOUBLE_EQ(handler.transformFor({50, 60}).rotation, 0.25);
    // A drag that starts on the centre changes nothing.
    handler.setStartPoint({50, 60});
    EXPECT_EQ(handler.transformFor({200, 300}), (ShapeTransform{{50, 60}, 0.25, 2}));
}

TEST_F(TextFixture, TheWidthControlFixesTheWrappingWidth)
{
    script.tap({100, 100});
    type(QStringLiteral("abc"));
    // Standard change-width control: 5 right of the text view, its bottom 4 above it.
    EXPECT_EQ(tool->editingView().getDragActionType({150, 70}), Type::ChangeWidth);
    // "abc" is only 30 wide, so the box keeps the 44 minimum: (-20, -10, 44, 20).
    const QRectF before = shape().boundingRect();
    script.press({150, 70});
    // At once the box's width becomes explicit.
    EXPECT_EQ(shape().explicitWidth(), 44.0);
    // The centre is the box's middle moved by the translation: (102, 100).
    script.move({202, 100});
    // A point 100 right of the centre gives (100 - 18) * 2 = 164. Centred 2 to the right, the box
    // becomes (-80, -10, 164, 20).
    EXPECT_DOUBLE_EQ(*shape().explicitWidth(), (100 - 18) * 2);
    expectRect(shape().boundingRect(), QRectF(-80, -10, 164, 20));
    script.release({202, 100});
    // The width change is one step after the add; undoing it drops the explicit width and restores
    // the measured box.
    ASSERT_EQ(script.stack().undoStack().size(), 2u);
    script.stack().undo();
    EXPECT_EQ(shape().explicitWidth(), std::nullopt);
    expectRect(shape().boundingRect(), before);

    // A cancelled width drag restores no explicit width and the old box.
    script.press({150, 70});
    script.move({250, 100});
    script.cancel();
    EXPECT_EQ(shape().explicitWidth(), std::nullopt);
    expectRect(shape().boundingRect(), before);
    EXPECT_EQ(script.stack().undoStack().size(), 1u);
}

TEST_F(TextFixture, AWidthDragOnAScaledTextMeasuresInItsOwnUnitsAndStaysFinite)
{
    script.tap({100, 100});
    shape().setTransform({{100, 100}, 0, 2});
    tool->updateShapeFrame();
    ChangeWidthHandler handler(tool->selectedShape(), tool);
    handler.setStartPoint({150, 70});
    handler.handleDragContinue(script.canvas.toolOperationContext(), {202, 100}, {});
    // The same drag as in the width test, made at scale 2, gives half the width: 164 / 2 = 82.
    EXPECT_DOUBLE_EQ(*shape().explicitWidth(), (100 - 18) * 2 / 2.0);

    // Even a scale of 0 must leave a finite width.
    shape().setTransform({{100, 100}, 0, 0});
    handler.handleDragContinue(script.canvas.toolOperationContext(), {202, 100}, {});
    EXPECT_TRUE(std::isfinite(*shape().explicitWidth()));
}

TEST_F(TextFixture, ActivatingWithATextShapeOpensIt)
{
    auto stored = std::make_shared<TextShape>();
    stored->setText(QStringLiteral("stored"));
    stored->setTransform({{200, 150}, 0, 1});
    script.stack().apply(AddShapeOperation(stored));
    // Activating another tool first makes the next use a fresh activation of the text tool, with
    // stored handed to it.
    script.use(std::make_shared<SelectionTool>());
    script.use(tool, stored);
    EXPECT_EQ(tool->selectedShape(), stored);
    EXPECT_TRUE(stored->isBeingEdited());
    EXPECT_EQ(keyboard().text(), QStringLiteral("stored"));
    // "stored" is 6 characters, so the box is 60 by 20, centred at -30 + 2 = -28.
    expectRect(stored->boundingRect(), QRectF(-28, -10, 60, 20));
}

// Controls are hit-tested only once the view is in a hierarchy, and where two overlap, the one
// added first wins.
TEST(TextShapeEditingView, ControlsAnswerInOrderOnlyWhenShown)
{
    TextShapeEditingView view(std::make_shared<TextView>(monospaced));
    view.setBounds(QRectF(0, 0, 100, 40));
    view.addControl(Type::ChangeWidth, {{0, 0}, {0, 0}, {0, 0}, {36, 36}});
    view.addControl(Type::Delete, {{0, 0}, {10, 10}, {0, 0}, {36, 36}});
    EXPECT_EQ(view.getDragActionType({20, 20}), std::nullopt); // not on a canvas
    view.setInHierarchy(true);
    EXPECT_EQ(view.getDragActionType({20, 20}), Type::ChangeWidth); // the one added first
    EXPECT_EQ(view.getDragActionType({40, 40}), Type::Delete);
    EXPECT_EQ(view.getDragActionType({60, 60}), std::nullopt);
    EXPECT_EQ(view.changeWidthControlWidth(), 0); // no standard control laid out

}

TEST(TextShapeEditingView, TheEditorsControlsReachOverTheTextsCorners)
{
    // The text view is 100 x 40 about its centre.
    struct Case { Type type; QRectF atScale1; QRectF atScale2Zoom15; };
    const Case cases[] = {
        // right = left + 18, bottom = top + 15
        {Type::Delete, {-68, -41, 36, 36}, {-50, -22, 12, 12}},
        // left = right - 13, top = bottom - 14
        {Type::ResizeAndRotate, {37, 6, 36, 36}, {50 - 26 / 3.0, 20 - 28 / 3.0, 12, 12}},
        // left = right - 13, bottom = top + 14
        {Type::ChangeWidth, {37, -42, 36, 36}, {50 - 26 / 3.0, -20 + 28 / 3.0 - 12, 12, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        // A fresh view for each case, so controls()[0] is the one control just added.
        TextShapeEditingView view(std::make_shared<TextView>(monospaced));
        view.setBounds(QRectF(-50, -20, 100, 40));
        view.addControl(c.type, TextShapeEditingView::editorPlacement(c.type));
        expectRect(view.controlRect(view.controls()[0]), c.atScale1);
        // Twice the size on a canvas zoomed 1.5: 36 points on screen, and the offsets in
        // screen points grow with the text (18 becomes 36) but not with the zoom.
        view.setShapeTransform({{0, 0}, 0, 2});
        // pointsPerUnit of 1.5 is the canvas zoom.
        view.setPointsPerUnit(1.5);
        expectRect(view.controlRect(view.controls()[0]), c.atScale2Zoom15);
    }
}

} // namespace
} // namespace limnery::test
