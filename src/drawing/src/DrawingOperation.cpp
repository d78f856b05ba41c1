/*
 * Undoable edits to a drawing, each an apply and a revert that mirror one another: adding and
 * removing swap drawing.add and drawing.remove, and the shape edits set the new or the original
 * value on the shared shape and then call drawing.update. Being const, one operation can be
 * replayed in either direction any number of times.
 */
#include "limnery/DrawingOperation.h"

#include "limnery/Drawing.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/TextShape.h"

namespace limnery {

void AddShapeOperation::apply(Drawing &drawing) const
{
    drawing.add(m_shape);
}

void AddShapeOperation::revert(Drawing &drawing) const
{
    drawing.remove(m_shape);
}

void RemoveShapeOperation::apply(Drawing &drawing) const
{
    drawing.remove(m_shape);
}

void RemoveShapeOperation::revert(Drawing &drawing) const
{
    drawing.add(m_shape);
}

void ChangeTransformOperation::apply(Drawing &drawing) const
{
    m_shape->setTransform(m_transform);
    drawing.update(m_shape);
}

void ChangeTransformOperation::revert(Drawing &drawing) const
{
    m_shape->setTransform(m_originalTransform);
    drawing.update(m_shape);
}

// Keeps the edit off the stack only when the shape had no text before and the latest undo step
// adds this same shape; an empty undo stack, or any other case, records it.
bool EditTextOperation::shouldAdd(const DrawingOperationStack &stack) const
{
    if (!m_originalText.isEmpty() || stack.undoStack().empty())
        return true;
    const auto *add = dynamic_cast<const AddShapeOperation *>(stack.undoStack().back().get());
    if (!add || add->shape() != m_shape)
        return true;
    // The first text of a shape just added rides on that add: one undo
    // removes the shape, one redo brings it back with its text.
    m_shape->setText(m_text);
    return false;
}

void EditTextOperation::apply(Drawing &drawing) const
{
    m_shape->setText(m_text);
    drawing.update(m_shape);
}

void EditTextOperation::revert(Drawing &drawing) const
{
    m_shape->setText(m_originalText);
    drawing.update(m_shape);
}

void ChangeExplicitWidthOperation::apply(Drawing &drawing) const
{
    m_shape->setExplicitWidth(m_newWidth);
    m_shape->setBoundingRect(m_newBoundingRect);
    drawing.update(m_shape);
}

void ChangeExplicitWidthOperation::revert(Drawing &drawing) const
{
    m_shape->setExplicitWidth(m_originalWidth);
    m_shape->setBoundingRect(m_originalBoundingRect);
    drawing.update(m_shape);
}

} // namespace limnery
