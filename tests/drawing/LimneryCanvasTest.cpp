/*
 * Drives the canvas through scripted touches, tool switches, drawing swaps and settings changes.
 * It checks what reaches the tool, the host delegate, the undo stack and the shown image.
 * RecordingTool logs each call with its point as text and paints a red 4 x 4 square at the last
 * point it saw, so tests can compare call sequences and find the in-progress image by colour.
 * CanvasScript provides the canvas, its drawing, its stack, its settings and a delegate whose
 * events list records what the host hears. A tool switch waits for the next event-loop turn, and
 * several expected call orders depend on that.
 */
#include "CanvasScript.h"

#include <QCoreApplication>
#include <QPainter>

namespace limnery::test {
namespace {

/** A tool that writes down every call with its point, and draws a red dot at the last point it saw. */
class RecordingTool final : public DrawingTool
{
public:
    explicit RecordingTool(QString name = QStringLiteral("Recorder")) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }

    void activate(const std::shared_ptr<LimneryViewShapeUpdating> &, const ToolOperationContext &, const ShapePtr &shape) override
    {
        // When a shape is passed, the log entry carries its id, so tests can tell which shape the
        // tool was handed.
        calls << (shape ? QStringLiteral("activate ") + shape->id() : QStringLiteral("activate"));
    }
    void deactivate(const ToolOperationContext &context) override
    {
        calls << QStringLiteral("deactivate");
        // Keeps the context's drawing so tests can check which drawing the tool sees at the moment
        // it is deactivated.
        drawingsSeenOnDeactivate.push_back(context.drawing);
    }
    void handleTap(const ToolOperationContext &, QPointF p) override { record("tap", p); }
    void handleDragStart(const ToolOperationContext &, QPointF p) override { record("start", p); }
    void handleDragContinue(const ToolOperationContext &, QPointF p, QPointF v) override
    {
        record("move", p);
        velocities.push_back(v);
    }
    void handleDragEnd(const ToolOperationContext &, QPointF p) override { record("end", p); }
    void handleDragCancel(const ToolOperationContext &, QPointF p) override { record("cancel", p); }
    void apply(const ToolOperationContext &, UserSettings &) override { calls << QStringLiteral("apply"); }
    void renderShapeInProgress(QPainter &painter) override
    {
        renders += 1;
        // Centred on the last recorded point, so probing that single pixel finds red.
        painter.fillRect(QRectF(last - QPointF(2, 2), QSizeF(4, 4)), Qt::red);
    }

    QStringList calls;
    std::vector<QPointF> velocities;
    std::vector<std::shared_ptr<Drawing>> drawingsSeenOnDeactivate;
    int renders = 0;
    QPointF last;

private:
    void record(const char *what, QPointF p)
    {
        last = p;
        // QString::arg prints whole coordinates without decimals, so a point logs as 20,20.
        calls << QStringLiteral("%1 %2,%3").arg(QString::fromUtf8(what)).arg(p.x()).arg(p.y());
    }
    QString m_name;
};

// With no tool set, touches reach nothing: no host events, no shapes and no undo step.
TEST(Canvas, TouchesBeforeAnyToolDoNothing)
{
    CanvasScript script;
    script.drag({{10, 10}, {50, 50}});
    script.tap({20, 20});
    EXPECT_TRUE(script.delegate->events.isEmpty());
    EXPECT_TRUE(script.drawing().shapes().empty());
    EXPECT_FALSE(script.stack().canUndo());
}

TEST(Canvas, RoutesATapAsACancelledDragAndADragAsADrag)
{
    CanvasScript script;
    auto tool = std::make_shared<RecordingTool>();
    script.use(tool);
    EXPECT_EQ(script.delegate->events, QStringList{QStringLiteral("switch Recorder")});

    // A touch that wanders 9 points away and back is still a tap.
    script.press({20, 20});
    script.move({29, 20});
    script.release({20, 20});
    // The release point is not passed on: the cancel and the tap both report 29,20, the last moved
    // point. A tap therefore arrives as start, move, cancel, tap.
    EXPECT_EQ(tool->calls, (QStringList{QStringLiteral("activate"), QStringLiteral("start 20,20"),
                                        QStringLiteral("move 29,20"), QStringLiteral("cancel 29,20"),
                                        QStringLiteral("tap 29,20")}));
    EXPECT_EQ(tool->renders, 2); // after the start and after the move

    tool->calls.clear();
    // A real drag ends with an end call at its last point, with no cancel and no tap.
    script.drag({{20, 20}, {40, 20}, {60, 30}});
    EXPECT_EQ(tool->calls, (QStringList{QStringLiteral("start 20,20"), QStringLiteral("move 40,20"),
                                        QStringLiteral("move 60,30"), QStringLiteral("end 60,30")}));

    tool->calls.clear();
    script.press({5, 5});
    script.move({50, 5});
    // Cancelling the touch gives a cancel at the last moved point and no tap.
    script.cancel();
    EXPECT_EQ(tool->calls, (QStringList{QStringLiteral("start 5,5"), QStringLiteral("move 50,5"), QStringLiteral("cancel 50,5")}));

    // The host hears of every start, and of an end only after a real drag.
    EXPECT_EQ(script.delegate->events,
              (QStringList{QStringLiteral("switch Recorder"), QStringLiteral("start Recorder"), QStringLiteral("start Recorder"),
                           QStringLiteral("end Recorder"), QStringLiteral("start Recorder")}));
}

TEST(Canvas, ShowsTheTransientImageOnlyDuringADrag)
{
    CanvasScript script;
    auto tool = std::make_shared<RecordingTool>();
    script.use(tool);
    script.press({50, 50});
    script.move({80, 50});
    // During a drag the canvas shows the transient buffer: the persistent image with the tool's
    // in-progress drawing on top.
    EXPECT_EQ(&script.shown(), &script.canvas.transientBufferWithShapeInProgress());
    EXPECT_TRUE(isColour(script.shown(), 80, 50, Qt::red));
    EXPECT_TRUE(isClear(script.shown(), 50, 50)); // not progressive: redrawn from the persistent image
    script.release({80, 50});
    // After release the persistent buffer is shown again. RecordingTool committed no shape, so its
    // dot is gone.
    EXPECT_EQ(&script.shown(), &script.canvas.persistentBuffer());
    EXPECT_TRUE(isClear(script.shown(), 80, 50));
}

TEST(Canvas, SwitchesToolsOnTheNextTurn)
{
    CanvasScript script;
    auto first = std::make_shared<RecordingTool>(QStringLiteral("First"));
    auto second = std::make_shared<RecordingTool>(QStringLiteral("Second"));
    script.use(first);

    auto text = std::make_shared<TextShape>();
    // setTool does not switch at once. The old tool stays current, and the switch waits as
    // deferred work until the posted turn runs.
    script.canvas.setTool(second, text);
    EXPECT_EQ(script.canvas.tool(), first);
    EXPECT_TRUE(script.canvas.hasDeferredWork());
    QCoreApplication::processEvents(); // the posted turn
    EXPECT_EQ(script.canvas.tool(), second);
    EXPECT_EQ(first->calls, (QStringList{QStringLiteral("activate"), QStringLiteral("deactivate")}));
    // The new tool is activated with the shape given to setTool.
    EXPECT_EQ(second->calls, QStringList{QStringLiteral("activate ") + text->id()});

    // The current tool again, even with a shape, does nothing.
    script.canvas.setTool(second, std::make_shared<TextShape>());
    EXPECT_FALSE(script.canvas.hasDeferredWork());
    // Only the two real switches reached the host; setting the current tool again sent nothing.
    EXPECT_EQ(script.delegate->events, (QStringList{QStringLiteral("switch First"), QStringLiteral("switch Second")}));

    // A switch in the middle of a drag cancels it for the tool that began it; the rest of that
    // touch reaches neither tool, and the next touch the new one.
    second->calls.clear();
    first->calls.clear();
    script.press({10, 10});
    script.move({40, 10});
    script.use(first);
    script.move({60, 10});
    script.release({60, 10});
    EXPECT_EQ(second->calls, (QStringList{QStringLiteral("start 10,10"), QStringLiteral("move 40,10"),
                                          QStringLiteral("cancel 40,10"), QStringLiteral("deactivate")}));
    EXPECT_EQ(first->calls, QStringList{QStringLiteral("activate")});
    script.tap({30, 30});
    // mid(1) skips the activate from the switch. The next touch reaches the new tool as start,
    // cancel, tap.
    EXPECT_EQ(first->calls.mid(1), (QStringList{QStringLiteral("start 30,30"), QStringLiteral("cancel 30,30"), QStringLiteral("tap 30,30")}));
}

TEST(Canvas, ReplacingTheDrawingReactivatesTheToolAndStartsANewHistory)
{
    CanvasScript script;
    auto tool = std::make_shared<RecordingTool>();
    script.use(tool);
    script.stack().apply(AddShapeOperation(std::make_shared<RectShape>()));
    // Kept so the test can show that setDrawing puts a new operation stack in place rather than
    // emptying the old one.
    const auto oldStack = script.canvas.operationStack();

    auto stored = std::make_shared<Drawing>(QSizeF(640, 480));
    auto rect = std::make_shared<RectShape>();
    rect->setA({100, 100});
    rect->setB({300, 200});
    stored->add(rect);
    tool->calls.clear();
    script.delegate->events.clear();
    script.canvas.setDrawing(stored);

    // The tool is deactivated and then activated again, and by the time of deactivate the context
    // already holds the new drawing.
    EXPECT_EQ(tool->calls, (QStringList{QStringLiteral("deactivate"), QStringLiteral("activate")}));
    EXPECT_EQ(tool->drawingsSeenOnDeactivate.back(), stored);
    EXPECT_NE(script.canvas.operationStack(), oldStack);
    EXPECT_FALSE(script.stack().canUndo());
    EXPECT_EQ(script.stack().drawing(), stored);
    EXPECT_EQ(script.delegate->events, QStringList{QStringLiteral("switch Recorder")});
    // A drawing with shapes keeps its coordinate space.
    EXPECT_EQ(stored->size(), QSizeF(640, 480));
    // The canvas sets itself as delegate of the drawing it shows, and a later setDrawing clears
    // that on the old drawing.
    EXPECT_EQ(stored->delegate() != nullptr, true);

    // A new, empty drawing takes the view's size.
    auto blank = std::make_shared<Drawing>(QSizeF(4000, 3000));
    script.canvas.setDrawing(blank);
    // The default CanvasScript view is 200 x 200, and a new drawing with no shapes takes that size
    // in place of its own.
    EXPECT_EQ(blank->size(), QSizeF(200, 200));
    // The old drawing no longer reaches the canvas.
    EXPECT_EQ(stored->delegate(), nullptr);
}

TEST(Canvas, MapsViewPointsToTheDrawingsOwnCoordinates)
{
    // A drawing made on a 400 x 300 canvas, shown at half size.
    CanvasScript script(QSizeF(200, 150));
    auto stored = std::make_shared<Drawing>(QSizeF(400, 300));
    stored->add(std::make_shared<LineShape>()); // not new: keeps its size
    script.canvas.setDrawing(stored);
    script.settings().setFillColor(colors::green);
    script.settings().setStrokeColor(std::nullopt);
    script.use(std::make_shared<RectTool>());
    // A 200 x 150 view over a 400 x 300 drawing gives 2 drawing units per view point. The drag
    // from (20, 20) to (60, 60) therefore becomes a = (40, 40), b = (120, 120).
    script.drag({{20, 20}, {40, 40}, {60, 60}});

    EXPECT_EQ(stored->size(), QSizeF(400, 300));
    // Shape index 1, because the line added earlier is shape 0.
    const Json rect = script.shapeJson(1);
    EXPECT_EQ(rect["a"], point(40, 40));
    EXPECT_EQ(rect["b"], point(120, 120));
    // In the view's pixels the rectangle lies where the finger went.
    EXPECT_TRUE(isColour(script.shown(), 40, 40, Qt::green));
    // x = 70 lies past the rectangle's right edge, which is at 60 view points.
    EXPECT_TRUE(isClear(script.shown(), 70, 40));

    // A larger window shows the same shapes larger, in the same place on the picture.
    script.canvas.setViewSize(QSizeF(800, 600), 2.0);
    EXPECT_EQ(stored->size(), QSizeF(400, 300));
    EXPECT_EQ(script.shown().size(), QSize(1600, 1200));
    // Now there are 2 points per unit and 2 pixels per point. Drawing x = 50 lands at pixel 200,
    // inside the rectangle; x = 130 lands at pixel 520, past its edge at 120.
    EXPECT_TRUE(isColour(script.shown(), 2 * 2 * 50, 2 * 2 * 50, Qt::green));
    EXPECT_TRUE(isClear(script.shown(), 2 * 2 * 130, 2 * 2 * 50));
    EXPECT_DOUBLE_EQ(script.canvas.pointsPerUnit(), 2.0);
    // toDrawing divides view points by pointsPerUnit: (200, 100) / 2 = (100, 50).
    expectNear(script.canvas.toDrawing({200, 100}), {100, 50});
}

TEST(Canvas, AnEmptyDrawingFollowsTheViewUntilItHasShapes)
{
    CanvasScript script(QSizeF(0, 0));
    // With a zero view size, the empty drawing falls back to 320 x 320.
    EXPECT_EQ(script.drawing().size(), QSizeF(320, 320));
    script.canvas.setViewSize(QSizeF(390, 520));
    EXPECT_EQ(script.drawing().size(), QSizeF(390, 520));
    script.use(std::make_shared<LineTool>());
    script.drag({{10, 10}, {100, 100}});
    script.canvas.setViewSize(QSizeF(780, 1040));
    // Once a shape has been drawn, a new view size no longer resizes the drawing.
    EXPECT_EQ(script.drawing().size(), QSizeF(390, 520));
    // Undone shapes can come back: the coordinate space stays.
    script.stack().undo();
    script.canvas.setViewSize(QSizeF(300, 400));
    EXPECT_EQ(script.drawing().size(), QSizeF(390, 520));
}

TEST(Canvas, ADrawingWithoutAreaTakesTheViewsSize)
{
    CanvasScript script(QSizeF(300, 200));
    auto broken = std::make_shared<Drawing>(QSizeF(0, 0));
    broken->add(std::make_shared<RectShape>());
    script.canvas.setDrawing(broken);
    // A drawing with shapes but zero area takes the view's size, which gives one unit per point.
    EXPECT_EQ(broken->size(), QSizeF(300, 200));
    EXPECT_DOUBLE_EQ(script.canvas.pointsPerUnit(), 1.0);
}

TEST(Canvas, OutlinesTheSelectedShapeFourPointsOutsideAndFollowsItsTransform)
{
    CanvasScript script;
    auto rect = std::make_shared<RectShape>();
    rect->setA({20, 20});
    rect->setB({60, 40});
    rect->setStrokeWidth(10); // bounding rectangle (15, 15, 50, 30)
    script.drawing().add(rect);
    EXPECT_FALSE(script.canvas.selectionIndicator().visible);

    script.toolSettings().setSelectedShape(rect);
    const auto &indicator = script.canvas.selectionIndicator();
    ASSERT_TRUE(indicator.visible);
    // The outline is the bounding rectangle grown by 4 on every side: (15, 15, 50, 30) becomes
    // (11, 11, 58, 38).
    expectRect(indicator.outline().boundingRect(), QRectF(11, 11, 58, 38));

    rect->setTransform({{100, 0}, M_PI / 2, 2});
    // The transform was set on the shape itself, so the indicator is read after a redraw of all
    // shapes.
    script.canvas.redrawAllShapes();
    const QPolygonF outline = script.canvas.selectionIndicator().outline();
    // Rotated a quarter turn and doubled: (11, 11) lands at (100 - 22, 22).
    expectNear(outline[0], {78, 22});
    // The opposite corner (69, 49) maps by the same rule, (x, y) to (100 - 2y, 2x), to (2, 138).
    expectNear(outline[2], {100 - 2 * 49, 2 * 69});

    // Removing another shape keeps the selection; removing the selected one clears it.
    auto other = std::make_shared<EllipseShape>();
    script.drawing().add(other);
    script.drawing().remove(other);
    EXPECT_EQ(script.toolSettings().selectedShape(), rect);
    script.drawing().remove(rect);
    // Removing the selected shape clears the selection and hides the indicator.
    EXPECT_EQ(script.toolSettings().selectedShape(), nullptr);
    EXPECT_FALSE(script.canvas.selectionIndicator().visible);
}

TEST(Canvas, PassesEveryRealSettingsChangeToTheToolThenToTheHost)
{
    CanvasScript script;
    auto tool = std::make_shared<RecordingTool>();
    script.use(tool);
    tool->calls.clear();
    script.delegate->events.clear();

    UserSettings &settings = script.settings();
    settings.setStrokeColor(colors::red);
    settings.setStrokeColor(colors::red);
    settings.setFillColor(std::nullopt);
    settings.setStrokeWidth(3);
    settings.setFontName(QStringLiteral("Marker Felt"));
    settings.setFontSize(30);
    // The second red is no change, so six setter calls give only five applies and five host
    // events.
    EXPECT_EQ(tool->calls.count(QStringLiteral("apply")), 5);
    EXPECT_EQ(script.delegate->events,
              (QStringList{QStringLiteral("stroke #ff0000ff"), QStringLiteral("fill none"), QStringLiteral("width 3"),
                           QStringLiteral("font Marker Felt"), QStringLiteral("size 30")}));

    // Writing the selection always reaches the tool, also with the same shape.
    tool->calls.clear();
    script.toolSettings().setSelectedShape(nullptr);
    script.toolSettings().setSelectedShape(nullptr);
    EXPECT_EQ(tool->calls, (QStringList{QStringLiteral("apply"), QStringLiteral("apply")}));
}

TEST(Canvas, RendersTheDrawingAloneOrOverAPhotographWithErasersClearingOnlyTheDrawing)
{
    CanvasScript script(QSizeF(100, 100));
    script.settings().setStrokeColor(colors::red);
    script.settings().setStrokeWidth(30);
    script.use(std::make_shared<PenTool>());
    // In a 100 x 100 view, a red pen stroke 30 wide runs across the middle, and then an eraser
    // stroke 20 wide runs down through it.
    script.drag({{10, 50}, {50, 50}, {90, 50}});
    script.use(std::make_shared<EraserTool>());
    script.settings().setStrokeWidth(20);
    script.drag({{50, 10}, {50, 50}, {50, 90}});

    // Rendered with no background, the erased crossing comes out transparent.
    const std::optional<QImage> alone = script.canvas.render(std::nullopt, 1.0);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(isColour(*alone, 20, 50, Qt::red));
    EXPECT_TRUE(isClear(*alone, 50, 50));

    QImage photo(200, 200, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    // Over a 200 x 200 photo the drawing is scaled to the photo's size. View point (20, 50) lands
    // at (40, 100), and the crossing lands at (100, 100).
    const std::optional<QImage> over = script.canvas.renderOver(photo, 1.0);
    ASSERT_TRUE(over);
    EXPECT_TRUE(isColour(*over, 40, 100, Qt::red));
    EXPECT_TRUE(isColour(*over, 100, 100, Qt::blue)); // the eraser left the photograph alone
}

} // namespace
} // namespace limnery::test
