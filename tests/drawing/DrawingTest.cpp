/*
 * Tests Drawing's shape list and its delegate: hit testing in list order with optional filters,
 * removal by object identity, update and resize, and when notifications are sent. The recording
 * delegate turns each call into a kind:id string, so a test can compare the whole sequence at
 * once.
 */
#include "TestSupport.h"

namespace limnery::test {
namespace {

/** Records the drawing's notifications as "add:id", "update:id", "remove:id". */
class RecordingDrawingDelegate : public DrawingDelegate
{
public:
    std::vector<std::string> calls;
    void drawingDidAddShape(Drawing &, const ShapePtr &shape) override { record("add", shape); }
    void drawingDidUpdateShape(Drawing &, const ShapePtr &shape) override { record("update", shape); }
    void drawingDidRemoveShape(Drawing &, const ShapePtr &shape) override { record("remove", shape); }

private:
    void record(const char *what, const ShapePtr &shape) { calls.push_back(std::string(what) + ":" + shape->id().toStdString()); }
};

ShapePtr rectWithId(const char *id, QPointF a, QPointF b)
{
    auto rect = std::make_shared<RectShape>();
    rect->setId(QString::fromUtf8(id));
    rect->setA(a);
    rect->setB(b);
    return rect;
}

class DrawingFixture : public testing::Test
{
protected:
    Drawing drawing{QSizeF(100, 100)};
    std::shared_ptr<RecordingDrawingDelegate> delegate = std::make_shared<RecordingDrawingDelegate>();
    void SetUp() override { drawing.setDelegate(delegate); }
};

TEST_F(DrawingFixture, HitTestReturnsTheEarliestAcceptedShape)
{
    const ShapePtr rect = rectWithId("R", {0, 0}, {50, 50});
    auto ellipse = std::make_shared<EllipseShape>();
    ellipse->setB({50, 50});
    drawing.add(rect);
    drawing.add(ellipse);
    // Both shapes contain (25, 25), and the rectangle was added first, so the earlier shape in the
    // list wins.
    EXPECT_EQ(drawing.getShape({25, 25}), rect);
    const auto notRect = [](const Shape &s) { return s.kind() != ShapeKind::Rectangle; };
    // A filter skips the shapes it rejects and moves on to the next. The typed form filters by
    // class the same way.
    EXPECT_EQ(drawing.getShape({25, 25}, notRect), ellipse);
    EXPECT_EQ(drawing.getShape({25, 25}, [](const Shape &) { return false; }), nullptr);
    EXPECT_EQ(drawing.getShape<EllipseShape>({25, 25}), ellipse);
    EXPECT_EQ(drawing.getShape<TextShape>({25, 25}), nullptr);
    EXPECT_EQ(drawing.getShape({90, 90}), nullptr);
}

TEST_F(DrawingFixture, RemovingTakesOutEveryOccurrenceOfTheObjectOnly)
{
    const ShapePtr a = rectWithId("same", {0, 0}, {1, 1});
    const ShapePtr b = rectWithId("same", {0, 0}, {1, 1});
    drawing.add(a);
    drawing.add(b);
    drawing.add(a);
    // Both entries of a are removed by pointer, and b stays even though it has the same id. The
    // two removed entries give one remove notification.
    drawing.remove(a);
    ASSERT_EQ(drawing.shapes().size(), 1u);
    EXPECT_EQ(drawing.shapes().front(), b);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"add:same", "add:same", "add:same", "remove:same"}));
}

TEST_F(DrawingFixture, RemovingAnAbsentShapeStillNotifies)
{
    drawing.add(rectWithId("kept", {0, 0}, {1, 1}));
    // Removing a shape that was never added still sends a remove notification and leaves the list
    // as it was.
    drawing.remove(rectWithId("absent", {0, 0}, {1, 1}));
    EXPECT_EQ(drawing.shapes().size(), 1u);
    EXPECT_EQ(delegate->calls.back(), "remove:absent");
}

TEST_F(DrawingFixture, RemovingThroughAReferenceIntoTheListIsSafe)
{
    drawing.add(rectWithId("only", {0, 0}, {1, 1}));
    // The argument refers to the very element being erased, and the notification must still name
    // it afterward.
    drawing.remove(drawing.shapes().front());
    EXPECT_TRUE(drawing.shapes().empty());
    EXPECT_EQ(delegate->calls.back(), "remove:only");
}

TEST_F(DrawingFixture, UpdateLeavesTheListAndNotifies)
{
    const ShapePtr rect = rectWithId("R", {0, 0}, {1, 1});
    drawing.add(rect);
    drawing.update(rect);
    EXPECT_EQ(drawing.shapes().size(), 1u);
    EXPECT_EQ(delegate->calls.back(), "update:R");
}

TEST(Drawing, WithoutALiveDelegateChangesAreSilent)
{
    Drawing drawing(QSizeF(10, 10));
    const ShapePtr rect = rectWithId("R", {0, 0}, {1, 1});
    drawing.add(rect);
    drawing.update(rect);
    {
        auto gone = std::make_shared<RecordingDrawingDelegate>();
        // When the block ends, the last shared pointer to the delegate goes, and the drawing is
        // left with an expired delegate.
        drawing.setDelegate(gone);
    }
    drawing.remove(rect); // the delegate is held weakly and has gone
    EXPECT_TRUE(drawing.shapes().empty());
}

TEST(Drawing, SizeIsAPlainValue)
{
    Drawing drawing(QSizeF(10, 10));
    const ShapePtr rect = rectWithId("R", {1, 2}, {3, 4});
    drawing.add(rect);
    // Resizing leaves shape coordinates as they were: nothing is scaled to the new size.
    drawing.setSize(QSizeF(500, 500));
    EXPECT_EQ(std::static_pointer_cast<RectShape>(rect)->b(), QPointF(3, 4));
}

} // namespace
} // namespace limnery::test
