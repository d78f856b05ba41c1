#pragma once

#include "limnery/Shape.h"

#include <memory>

namespace limnery {

class TextShapeEditingView;
class ToolSettings;

/** Told of every write of the tool settings (also of an unchanged value), after the value is stored. */
class ToolSettingsDelegate
{
public:
    virtual ~ToolSettingsDelegate() = default;
    virtual void toolSettingsDidSetSelectedShape(ToolSettings &, const ShapePtr &) {}
    virtual void toolSettingsDidSetInteractiveView(ToolSettings &,
                                                   const std::shared_ptr<TextShapeEditingView> &view,
                                                   const std::shared_ptr<TextShapeEditingView> &oldValue)
    {
        Q_UNUSED(view);
        Q_UNUSED(oldValue);
    }
    virtual void toolSettingsDidSetPersistentBufferDirty(ToolSettings &, bool) {}
};

/**
 * State that the tools share with the canvas: the selected shape (outlined by
 * the canvas), the view a tool shows over the canvas (the text editor), and
 * the flag that asks the canvas to re-render its committed shapes after a
 * tool changed shapes in place. One per canvas; GUI thread only.
 */
class ToolSettings
{
public:
    ToolSettings() = default;
    ToolSettings(const ToolSettings &) = delete;
    ToolSettings &operator=(const ToolSettings &) = delete;

    /** Held weakly: an expired delegate is not called. */
    void setDelegate(std::weak_ptr<ToolSettingsDelegate> delegate) { m_delegate = std::move(delegate); }

    const ShapePtr &selectedShape() const { return m_selectedShape; }
    void setSelectedShape(ShapePtr shape);

    const std::shared_ptr<TextShapeEditingView> &interactiveView() const { return m_interactiveView; }
    void setInteractiveView(std::shared_ptr<TextShapeEditingView> view);

    bool isPersistentBufferDirty() const { return m_isPersistentBufferDirty; }
    void setPersistentBufferDirty(bool dirty);

private:
    std::weak_ptr<ToolSettingsDelegate> m_delegate;
    ShapePtr m_selectedShape;
    std::shared_ptr<TextShapeEditingView> m_interactiveView;
    bool m_isPersistentBufferDirty = false;
};

} // namespace limnery
