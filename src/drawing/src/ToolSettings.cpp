/*
 * Stores the tool's selected shape, interactive view and buffer-dirty flag, telling the delegate
 * after each write.
 */
#include "limnery/ToolSettings.h"

#include "limnery/TextShapeEditingView.h"

#include <utility>

namespace limnery {

void ToolSettings::setSelectedShape(ShapePtr shape)
{
    m_selectedShape = std::move(shape);
    // A copy: the delegate may write the selection again while it is told.
    const ShapePtr current = m_selectedShape;
    if (auto delegate = m_delegate.lock())
        delegate->toolSettingsDidSetSelectedShape(*this, current);
}

void ToolSettings::setInteractiveView(std::shared_ptr<TextShapeEditingView> view)
{
    // The delegate gets both the new view and the one it replaced, read after the swap.
    std::shared_ptr<TextShapeEditingView> old = std::exchange(m_interactiveView, std::move(view));
    const std::shared_ptr<TextShapeEditingView> current = m_interactiveView;
    if (auto delegate = m_delegate.lock())
        delegate->toolSettingsDidSetInteractiveView(*this, current, old);
}

void ToolSettings::setPersistentBufferDirty(bool dirty)
{
    // Each call notifies, even when the flag is unchanged.
    m_isPersistentBufferDirty = dirty;
    if (auto delegate = m_delegate.lock())
        delegate->toolSettingsDidSetPersistentBufferDirty(*this, dirty);
}

} // namespace limnery
