/*
 * Selects shapes by tapping and moves the selected one by dragging. A tap on the selection goes to
 * the delegate, or clears the selection once the delegate is gone; any other tap selects the
 * topmost shape hit, or none. A drag starting on the selection moves it live from its transform at
 * drag start, records one transform change on the operation stack when it ends, and restores the
 * starting transform when cancelled. apply either pushes the settings onto the selection or,
 * during a selection change, copies the shape's style into the settings.
 */
#include "limnery/SelectionTool.h"

#include "limnery/Drawing.h"
#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

namespace limnery {

// The delegate is held weakly; once it is gone, a tap on the selection deselects it.
SelectionTool::SelectionTool(std::weak_ptr<SelectionToolDelegate> delegate)
    : m_delegate(std::move(delegate))
{
}

void SelectionTool::deactivate(const ToolOperationContext &context)
{
    // Leaving the tool always clears the selection.
    context.toolSettings->setSelectedShape(nullptr);
}

void SelectionTool::handleTap(const ToolOperationContext &context, QPointF point)
{
    ToolSettings &toolSettings = *context.toolSettings;
    if (const ShapePtr selected = toolSettings.selectedShape(); selected && selected->hitTest(point)) {
        if (auto delegate = m_delegate.lock())
            delegate->selectionToolDidTapOnAlreadySelectedShape(selected);
        else
            toolSettings.setSelectedShape(nullptr);
        return;
    }
    // The topmost shape hit, that is the last in drawing order.
    ShapePtr hit;
    // Every shape is tested, and a later hit replaces an earlier one.
    for (const ShapePtr &shape : context.drawing->shapes()) {
        if (shape->hitTest(point))
            hit = shape;
    }
    // While the flag is set, apply copies the new shape's style into the settings instead of the
    // settings onto the shape.
    m_isUpdatingSelection = true;
    toolSettings.setSelectedShape(hit);
    m_isUpdatingSelection = false;
}

void SelectionTool::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    const ShapePtr &selected = context.toolSettings->selectedShape();
    // Only a drag starting on the selected shape moves it; any other leaves the tool idle, so the
    // later drag calls do nothing.
    if (selected && selected->hitTest(point)) {
        m_state = State::DraggingShape;
        // The starting transform is kept so every move offsets from it rather than from the last
        // move, and a cancel can restore it.
        m_originalTransform = selected->transform();
        m_startPoint = point;
    } else {
        m_state = State::Idle;
    }
}

void SelectionTool::handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
{
    Q_UNUSED(velocity);
    if (m_state != State::DraggingShape)
        return;
    const ShapePtr &selected = context.toolSettings->selectedShape();
    // If the selection or the saved start is gone mid-drag, the drag stops.
    if (!selected || !m_originalTransform || !m_startPoint) {
        m_state = State::Idle;
        return;
    }
    // Starting at (10,10) and now at (15,12), the shape moves by (5,2) from its starting
    // transform.
    selected->setTransform(m_originalTransform->translated(point - *m_startPoint));
    context.toolSettings->setPersistentBufferDirty(true);
}

void SelectionTool::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    const ShapePtr &selected = context.toolSettings->selectedShape();
    if (m_state == State::DraggingShape && selected && m_originalTransform && m_startPoint) {
        // One operation carries the final transform followed by the starting one, in place of the
        // many live moves.
        context.operationStack->apply(ChangeTransformOperation(
            selected, m_originalTransform->translated(point - *m_startPoint), *m_originalTransform));
        context.toolSettings->setPersistentBufferDirty(true);
    }
    // The state returns to idle in every case, so the next drag starts afresh.
    m_state = State::Idle;
}

void SelectionTool::handleDragCancel(const ToolOperationContext &context, QPointF point)
{
    Q_UNUSED(point);
    if (m_state != State::DraggingShape)
        return;
    if (const ShapePtr &selected = context.toolSettings->selectedShape()) {
        // With no saved transform, the shape falls back to the identity.
        selected->setTransform(m_originalTransform.value_or(ShapeTransform::identity()));
        context.toolSettings->setPersistentBufferDirty(true);
    }
    m_state = State::Idle;
}

void SelectionTool::apply(const ToolOperationContext &context, UserSettings &userSettings)
{
    const ShapePtr selected = context.toolSettings->selectedShape();
    if (!selected)
        return;
    // Outside a selection change, the settings are applied to the shape and the persistent buffer
    // is marked dirty.
    if (!m_isUpdatingSelection) {
        selected->applyUserSettings(userSettings);
        context.toolSettings->setPersistentBufferDirty(true);
        return;
    }
    // A new selection shows its style in the settings (a text shape has none to show).
    if (const auto *standard = dynamic_cast<const ShapeWithStandardState *>(selected.get())) {
        const std::optional<Color> fill = standard->fillColor();
        const std::optional<Color> stroke = standard->strokeColor();
        const double width = standard->strokeWidth();
        context.userSettings->setFillColor(fill);
        context.userSettings->setStrokeColor(stroke);
        context.userSettings->setStrokeWidth(width);
    } else if (const auto *stroked = dynamic_cast<const ShapeWithStrokeState *>(selected.get())) {
        const Color stroke = stroked->strokeColor();
        const double width = stroked->strokeWidth();
        context.userSettings->setStrokeColor(stroke);
        context.userSettings->setStrokeWidth(width);
    }
}

} // namespace limnery
