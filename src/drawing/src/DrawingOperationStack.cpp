#include "limnery/DrawingOperationStack.h"

#include "limnery/Drawing.h"

namespace limnery {

DrawingOperationStack::DrawingOperationStack(std::shared_ptr<Drawing> drawing)
    : m_drawing(std::move(drawing))
{
}

void DrawingOperationStack::apply(std::unique_ptr<const DrawingOperation> operation)
{
    if (!operation || !operation->shouldAdd(*this))
        return;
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
    if (m_undoStack.empty())
        return;
    // Still on the undo stack while it reverts itself, as when it applied.
    const DrawingOperation &reverted = *m_undoStack.back();
    reverted.revert(*m_drawing);
    m_redoStack.push_back(std::move(m_undoStack.back()));
    m_undoStack.pop_back();
    if (auto delegate = m_delegate.lock())
        delegate->operationStackDidUndo(*this, reverted);
}

void DrawingOperationStack::redo()
{
    if (m_redoStack.empty())
        return;
    const DrawingOperation &reapplied = *m_redoStack.back();
    reapplied.apply(*m_drawing);
    m_undoStack.push_back(std::move(m_redoStack.back()));
    m_redoStack.pop_back();
    if (auto delegate = m_delegate.lock())
        delegate->operationStackDidRedo(*this, reapplied);
}

} // namespace limnery
