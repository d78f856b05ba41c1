/*
 * Tests DrawingOperationStack: applying operations to a shared Drawing, moving steps between the
 * undo and redo lists, and the delegate call that follows each change. A recording delegate
 * captures each call's name together with canUndo and canRedo at that moment, which shows that the
 * lists change before the delegate is told. The cases also fix which text edits merge: the first
 * text of a text shape just added joins its add step. An edit after an earlier edit, after another
 * step, or on another shape stays a step of its own. ScriptedOperation shows that shouldAdd is
 * asked once, at apply, and never on redo.
 */
#include "TestSupport.h"

namespace limnery::test {
namespace {

/** Records the stack's notifications, and what the stack looked like at each. */
class RecordingStackDelegate : public DrawingOperationStackDelegate
{
public:
    std::vector<std::string> calls;
    // One pair per call, read inside the notification, so it shows the lists as the delegate sees
    // them.
    std::vector<std::pair<bool, bool>> canUndoRedoSeen;
    void operationStackDidUndo(DrawingOperationStack &stack, const DrawingOperation &) override { record("undo", stack); }
    void operationStackDidRedo(DrawingOperationStack &stack, const DrawingOperation &) override { record("redo", stack); }
    void operationStackDidApply(DrawingOperationStack &stack, const DrawingOperation &) override { record("apply", stack); }

private:
    void record(const char *what, DrawingOperationStack &stack)
    {
        calls.emplace_back(what);
        canUndoRedoSeen.emplace_back(stack.canUndo(), stack.canRedo());
    }
};

/** Answers shouldAdd from a script, and counts how often it was asked. */
class ScriptedOperation : public DrawingOperation
{
public:
    explicit ScriptedOperation(std::shared_ptr<int> asked) : m_asked(std::move(asked)) {}
    // The shared counter goes up on each question, and only the first answer is yes. With one
    // counter, the first apply is accepted (count 1) and every later one is declined (2, 3, ...).
    bool shouldAdd(const DrawingOperationStack &) const override { return ++*m_asked == 1; }
    void apply(Drawing &) const override {}
    void revert(Drawing &) const override {}

private:
    std::shared_ptr<int> m_asked;
};

class OperationStackFixture : public testing::Test
{
protected:
    std::shared_ptr<Drawing> drawing = std::make_shared<Drawing>(QSizeF(100, 100));
    // Members are built in declaration order, so drawing exists before the stack that is given it.
    DrawingOperationStack stack{drawing};
    std::shared_ptr<RecordingStackDelegate> delegate = std::make_shared<RecordingStackDelegate>();
    // The fixture keeps the shared pointer, so the delegate lives for the whole test.
    void SetUp() override { stack.setDelegate(delegate); }

    static ShapePtr rect(const char *id)
    {
        auto shape = std::make_shared<RectShape>();
        shape->setId(QString::fromUtf8(id));
        return shape;
    }
    std::vector<ShapePtr> shapes() const { return drawing->shapes(); }
};

TEST_F(OperationStackFixture, FreshStackDoesNothing)
{
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    stack.undo();
    stack.redo();
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(OperationStackFixture, AddUndoRedo)
{
    const ShapePtr shape = rect("R");
    stack.apply(AddShapeOperation(shape));
    EXPECT_EQ(shapes(), std::vector<ShapePtr>{shape});
    stack.undo();
    EXPECT_TRUE(shapes().empty());
    EXPECT_FALSE(stack.canUndo());
    EXPECT_TRUE(stack.canRedo());
    stack.redo();
    EXPECT_EQ(shapes(), std::vector<ShapePtr>{shape});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"apply", "undo", "redo"}));
    // The delegate is told after the lists have changed.
    EXPECT_EQ(delegate->canUndoRedoSeen,
              (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}));
}

TEST_F(OperationStackFixture, ApplyingAfterUndoDropsTheRedoHistory)
{
    stack.apply(AddShapeOperation(rect("A")));
    stack.apply(AddShapeOperation(rect("B")));
    stack.undo();
    stack.undo();
    // Both undone steps wait on the redo list until the new apply clears them.
    EXPECT_EQ(stack.redoStack().size(), 2u);
    stack.apply(AddShapeOperation(rect("C")));
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoStack().size(), 1u);
}

TEST_F(OperationStackFixture, UndoingARemovalPutsTheShapeOnTop)
{
    const ShapePtr a = rect("A");
    const ShapePtr b = rect("B");
    const ShapePtr c = rect("C");
    for (const ShapePtr &shape : {a, b, c})
        drawing->add(shape);
    stack.apply(RemoveShapeOperation(a));
    EXPECT_EQ(shapes(), (std::vector<ShapePtr>{b, c}));
    stack.undo();
    // Undo appends the shape rather than restoring its old index, so A moves from the bottom to
    // the top.
    EXPECT_EQ(shapes(), (std::vector<ShapePtr>{b, c, a}));
}

TEST_F(OperationStackFixture, TransformAndWidthChangesRestoreOnUndo)
{
    const ShapePtr shape = rect("R");
    drawing->add(shape);
    const ShapeTransform moved{{30, -20}, 0, 1};
    stack.apply(ChangeTransformOperation(shape, moved, ShapeTransform::identity()));
    EXPECT_EQ(shape->transform(), moved);
    stack.undo();
    EXPECT_TRUE(shape->transform().isIdentity());

    auto text = std::make_shared<TextShape>();
    text->setBoundingRect({-22, -10, 44, 20});
    // The arguments are the shape, the old width (none), the old bounds, the new width and the new
    // bounds. Undo restores both old values.
    stack.apply(ChangeExplicitWidthOperation(text, std::nullopt, text->boundingRect(), 80.0, {-40, -20, 80, 40}));
    EXPECT_EQ(text->explicitWidth(), 80.0);
    expectRect(text->boundingRect(), {-40, -20, 80, 40});
    stack.undo();
    EXPECT_FALSE(text->explicitWidth().has_value());
    expectRect(text->boundingRect(), {-22, -10, 44, 20});
}

TEST_F(OperationStackFixture, FirstTextOfANewShapeMergesIntoItsAdd)
{
    auto text = std::make_shared<TextShape>();
    stack.apply(AddShapeOperation(text));
    stack.apply(EditTextOperation(text, QString(), QStringLiteral("Leak")));
    // Merged: one undo step holds both the add and the text, and the delegate gets no second apply
    // notification.
    EXPECT_EQ(stack.undoStack().size(), 1u);
    EXPECT_EQ(text->text(), QStringLiteral("Leak"));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"apply"});
    stack.undo();
    EXPECT_TRUE(shapes().empty());
    stack.redo();
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<TextShape>(shapes().front())->text(), QStringLiteral("Leak"));
}

struct MergeCase
{
    const char *name;
    bool editedBefore;    // the edit's original text is not empty
    bool otherStepBetween;
    bool otherShape;
};

void PrintTo(const MergeCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextEditOwnStep : public OperationStackFixture, public testing::WithParamInterface<MergeCase>
{
};

TEST_P(TextEditOwnStep, IsAStepOfItsOwn)
{
    const MergeCase &c = GetParam();
    auto text = std::make_shared<TextShape>();
    auto other = std::make_shared<TextShape>();
    stack.apply(AddShapeOperation(text));
    if (c.otherStepBetween)
        stack.apply(AddShapeOperation(rect("between")));
    const auto &edited = c.otherShape ? other : text;
    stack.apply(EditTextOperation(edited, c.editedBefore ? QStringLiteral("old") : QString(), QStringLiteral("new")));
    // None of these cases merge: there are two steps, or three when the extra add sits between.
    EXPECT_EQ(stack.undoStack().size(), c.otherStepBetween ? 3u : 2u) << c.name;
    EXPECT_EQ(edited->text(), QStringLiteral("new"));
    stack.undo();
    // Undo restores the edit's own original text, so the step held only the edit.
    EXPECT_EQ(edited->text(), c.editedBefore ? QStringLiteral("old") : QString()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Merge,
                         TextEditOwnStep,
                         testing::Values(MergeCase{"after an earlier edit", true, false, false},
                                         MergeCase{"after another step", false, true, false},
                                         MergeCase{"of another shape", false, false, true}));

TEST_F(OperationStackFixture, ClearingRedoIsSilent)
{
    stack.apply(AddShapeOperation(rect("R")));
    stack.undo();
    delegate->calls.clear();
    // Only the redo list empties, and the delegate is told nothing.
    stack.clearRedoStack();
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(OperationStackFixture, RedoDoesNotAskAgain)
{
    auto asked = std::make_shared<int>(0);
    stack.apply(ScriptedOperation(asked));
    stack.undo();
    stack.redo(); // would be declined if asked a second time
    EXPECT_EQ(*asked, 1);
    EXPECT_TRUE(stack.canUndo());
    stack.apply(ScriptedOperation(asked)); // asked, and declined: nothing changes
    EXPECT_EQ(stack.undoStack().size(), 1u);
    // The declined apply sent no notification.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"apply", "undo", "redo"}));
}

} // namespace
} // namespace limnery::test
