#include "CanvasScript.h"

namespace limnery::test {
namespace {

/** The document as stored, and the canvas's committed image, after one undo step. */
struct Snapshot
{
    std::string json;
    QImage image;
};

/** The largest difference of any channel between two images of one size. */
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

/**
 * A session with every tool, one undo step after another; then everything
 * is undone and redone, and at each step the document and the committed image
 * are what they were, the image the same as a fresh rendering of the document.
 */
TEST(CanvasSession, UndoAndRedoRetraceEveryToolsSteps)
{
    CanvasScript script(QSizeF(300, 200));
    auto text = std::make_shared<TextTool>();
    auto selection = std::make_shared<SelectionTool>();
    std::vector<Snapshot> snapshots;
    auto record = [&] {
        ASSERT_EQ(script.stack().undoStack().size(), snapshots.size()) << "one step per action";
        snapshots.push_back({script.json().dump(), script.canvas.persistentBuffer()});
    };
    record();

    script.settings().setStrokeWidth(4);
    script.settings().setFillColor(std::nullopt);
    const std::vector<std::pair<DrawingToolPtr, std::vector<QPointF>>> drags = {
        {std::make_shared<RectTool>(), {{10, 10}, {40, 30}, {60, 50}}},
        {std::make_shared<EllipseTool>(), {{70, 10}, {120, 50}}},
        {std::make_shared<StarTool>(), {{130, 10}, {180, 60}}},
        {std::make_shared<TriangleTool>(), {{190, 10}, {240, 60}}},
        {std::make_shared<PentagonTool>(), {{245, 10}, {295, 60}}},
        {std::make_shared<LineTool>(), {{10, 80}, {90, 90}}},
        {std::make_shared<ArrowTool>(), {{100, 80}, {180, 100}}},
        {std::make_shared<PenTool>(), {{200, 80}, {220, 100}, {240, 80}, {260, 100}}},
        {std::make_shared<EraserTool>(), {{30, 5}, {30, 55}}},
    };
    for (const auto &[tool, points] : drags) {
        script.use(tool);
        script.press(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            script.move(points[i]);
        script.release(points.back());
        record();
    }

    auto angle = std::make_shared<AngleTool>();
    script.use(angle);
    script.drag({{40, 150}, {80, 150}});
    script.drag({{80, 150}, {80, 120}});
    record();

    script.use(text);
    script.tap({200, 150});
    text->editingView().textView().userDidEdit(QStringLiteral("Damp"));
    script.tap({290, 190});
    record();

    script.use(selection);
    script.tap({50, 40}); // the rectangle
    script.drag({{50, 40}, {60, 45}, {70, 50}});
    record();

    // Undo to the empty canvas, then redo to the end.
    for (std::size_t i = snapshots.size() - 1; i-- > 0;) {
        script.stack().undo();
        EXPECT_EQ(script.json().dump(), snapshots[i].json) << "after undoing to step " << i;
        EXPECT_EQ(largestDifference(script.canvas.persistentBuffer(), snapshots[i].image), 0) << "step " << i;
        EXPECT_LE(largestDifference(script.canvas.persistentBuffer(), renderedAlone(script.drawing())), 1) << "step " << i;
    }
    EXPECT_FALSE(script.stack().canUndo());
    for (std::size_t i = 1; i < snapshots.size(); ++i) {
        script.stack().redo();
        EXPECT_EQ(script.json().dump(), snapshots[i].json) << "after redoing step " << i;
        EXPECT_LE(largestDifference(script.canvas.persistentBuffer(), snapshots[i].image), 1) << "step " << i;
    }
    EXPECT_FALSE(script.stack().canRedo());
    EXPECT_EQ(script.drawing().shapes().size(), 11u);
}

} // namespace
} // namespace limnery::test
