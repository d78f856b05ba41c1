/*
 * Keeps the undo and redo history of one drawing: apply records a new operation and discards the
 * redo history, while undo and redo move the top operation from one stack to the other, reverting
 * or reapplying it. After each step the delegate, held weakly, is told if it still exists.
 */
#include "limnery/DrawingOperationStack.h"

#include "limnery/Drawing.h"

namespace limnery {

DrawingOperationStack::DrawingOperationStack(std::shared_ptr<Drawing> drawing)
    : m_drawing(std::move(drawing))
{
}

void DrawingOperationStack::apply(std::unique_ptr<const DrawingOperation> operation)
{
    // A null operation, or one that declines through shouldAdd, is dropped without being applied.
    if (!operation || !operation->shouldAdd(*this))
        return;
    // The reference stays valid after the move, since only the unique_ptr moves, not the object.
    const DrawingOperation &applied = *operation;
    // Recorded before it applies itself, as delegates may inspect the stack.
    m_undoStack.push_back(std::move(operation));
    m_redoStack.clear();
    applied.apply(*m_drawing);
    if (auto delegate = m_delegate.lock())
        delegate->operationStackDidApply(*this, applied);
}

void DrawingOperationStack::undo()
{
    step(Direction::Undo);
}

void DrawingOperationStack::redo()
{
    step(Direction::Redo);
}

void DrawingOperationStack::step(Direction direction)
{
    const bool undoing = direction == Direction::Undo;
    Operations &from = undoing ? m_undoStack : m_redoStack;
    Operations &to = undoing ? m_redoStack : m_undoStack;
    if (from.empty())
        return;
    const DrawingOperation &operation = *from.back();
    if (undoing)
        operation.revert(*m_drawing);
    else
        operation.apply(*m_drawing); // without asking shouldAdd again
    to.push_back(std::move(from.back()));
    from.pop_back();
    if (auto delegate = m_delegate.lock()) {
        if (undoing)
            delegate->operationStackDidUndo(*this, operation);
        else
            delegate->operationStackDidRedo(*this, operation);
    }
}

} // namespace limnery
