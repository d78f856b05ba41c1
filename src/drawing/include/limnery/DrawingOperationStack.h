#pragma once

#include "limnery/DrawingOperation.h"

#include <concepts>
#include <memory>
#include <vector>

namespace limnery {

class Drawing;
class DrawingOperationStack;

/** Told after every undo, redo and recorded apply (the host enables its buttons from canUndo and canRedo). */
class DrawingOperationStackDelegate
{
public:
    virtual ~DrawingOperationStackDelegate() = default;
    virtual void operationStackDidUndo(DrawingOperationStack &, const DrawingOperation &) {}
    virtual void operationStackDidRedo(DrawingOperationStack &, const DrawingOperation &) {}
    virtual void operationStackDidApply(DrawingOperationStack &, const DrawingOperation &) {}
};

/**
 * The undo history of one drawing: applies operations, keeps the applied ones
 * for undo and the undone ones for redo, without a depth limit. Used by one
 * thread (the GUI's). An operation is already on the undo stack while it
 * applies or reverts itself; the drawing's delegate, which hears of that,
 * must not apply, undo or redo from within the notification.
 */
class DrawingOperationStack
{
public:
    using Operations = std::vector<std::unique_ptr<const DrawingOperation>>;

    explicit DrawingOperationStack(std::shared_ptr<Drawing> drawing);
    DrawingOperationStack(const DrawingOperationStack &) = delete;
    DrawingOperationStack &operator=(const DrawingOperationStack &) = delete;

    /** Held weakly: an expired delegate is not called. */
    void setDelegate(std::weak_ptr<DrawingOperationStackDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<DrawingOperationStackDelegate> delegate() const { return m_delegate.lock(); }

    const std::shared_ptr<Drawing> &drawing() const { return m_drawing; }
    const Operations &undoStack() const { return m_undoStack; }
    const Operations &redoStack() const { return m_redoStack; }
    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }

    /**
     * Unless the operation declines (shouldAdd), records it, empties the redo
     * stack, applies it and tells the delegate.
     */
    void apply(std::unique_ptr<const DrawingOperation> operation);
    template <std::derived_from<DrawingOperation> Op>
    void apply(Op operation)
    {
        apply(std::make_unique<const Op>(std::move(operation)));
    }

    /** Reverts the most recent operation; nothing (and no delegate call) when there is none. */
    void undo();
    /** Re-applies the most recently undone operation without asking shouldAdd. */
    void redo();
    /** Empties the redo stack; the delegate is not told. */
    void clearRedoStack() { m_redoStack.clear(); }

private:
    enum class Direction { Undo, Redo };
    // Reverts (undo) or re-applies (redo) the top of one stack while it is
    // still there, moves it to the other and tells the delegate.
    void step(Direction direction);

    std::weak_ptr<DrawingOperationStackDelegate> m_delegate;
    std::shared_ptr<Drawing> m_drawing;
    Operations m_undoStack;
    Operations m_redoStack;
};

} // namespace limnery
