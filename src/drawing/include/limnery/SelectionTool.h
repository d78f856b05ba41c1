#pragma once

#include "limnery/DrawingTool.h"

#include <optional>

namespace limnery {

/** Told when the user taps the shape that is already selected (the host may, say, edit a text shape). */
class SelectionToolDelegate
{
public:
    virtual ~SelectionToolDelegate() = default;
    virtual void selectionToolDidTapOnAlreadySelectedShape(const ShapePtr &shape) = 0;
};

/**
 * Picks the topmost shape under a tap, moves the picked shape by dragging it
 * (one ChangeTransformOperation per drag; a cancelled drag puts it back),
 * restyles it in place from the user settings and shows its style in them.
 * The selection itself is the tool settings' selectedShape.
 */
class SelectionTool final : public DrawingTool
{
public:
    enum class State { Idle, DraggingShape };

    explicit SelectionTool(std::weak_ptr<SelectionToolDelegate> delegate = {});

    QString name() const override { return QStringLiteral("Selection"); }
    State state() const { return m_state; }
    void setDelegate(std::weak_ptr<SelectionToolDelegate> delegate) { m_delegate = std::move(delegate); }

    /** The selection disappears when another tool is chosen. */
    void deactivate(const ToolOperationContext &context) override;
    void handleTap(const ToolOperationContext &context, QPointF point) override;
    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;
    void apply(const ToolOperationContext &context, UserSettings &userSettings) override;

private:
    std::weak_ptr<SelectionToolDelegate> m_delegate;
    State m_state = State::Idle;
    std::optional<ShapeTransform> m_originalTransform;
    std::optional<QPointF> m_startPoint;
    // True only while this tool assigns a new selection: the selection's style
    // then flows into the user settings instead of the other way round.
    bool m_isUpdatingSelection = false;
};

} // namespace limnery
