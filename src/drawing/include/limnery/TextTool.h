#pragma once

#include "limnery/DrawingTool.h"
#include "limnery/TextShapeEditingView.h"
#include "limnery/TextView.h"

#include <memory>

namespace limnery {

class DragHandler;
class TextShape;

/** The host's part in text editing; every method has the behaviour used without a delegate. */
class TextToolDelegate
{
public:
    virtual ~TextToolDelegate() = default;
    /** Where a new text shape goes (the centre of its box) for a tap at a point. */
    virtual QPointF textToolPointForNewText(QPointF tappedPoint) { return tappedPoint; }
    /** A tap ended the editing (away from the text), or deleted the shape. */
    virtual void textToolDidTapAway(QPointF tappedPoint) { Q_UNUSED(tappedPoint); }
    /** Once, when the tool makes its editing view: the delegate installs the controls. */
    virtual void textToolWillUseEditingView(TextShapeEditingView &view) { view.addStandardControls(); }
    /** Every time the editing view is placed anew over the edited shape. */
    virtual void textToolDidUpdateEditingViewTransform(TextShapeEditingView &view, const ShapeTransform &transform)
    {
        Q_UNUSED(view);
        Q_UNUSED(transform);
    }
};

/**
 * Puts text on the drawing and edits it in place ("Text"). A tap on empty
 * canvas makes a text shape there and opens it for typing; a tap on a text
 * shape opens that one. While a shape is edited it is not drawn: the editing
 * view (the tool settings' interactive view) shows it, and dragging moves it,
 * its controls resize and turn it, fix its wrapping width or delete it.
 * Adding the shape, each committed text edit, each drag and the deletion are
 * one undo step each; the first text of a new shape is folded into its add.
 *
 * Make it with std::make_shared: drag handlers refer back to it weakly.
 */
class TextTool final : public DrawingTool, public std::enable_shared_from_this<TextTool>
{
public:
    enum class State { Idle, Editing, Dragging };

    static constexpr double minimumWidth = 44.0;
    static constexpr double initialMaxWidth = 320.0;
    /** The stored box lies this far right of a box centred on the shape's origin. */
    static constexpr double boxShift = 2.0;

    explicit TextTool(std::weak_ptr<TextToolDelegate> delegate = {}, TextMeasurer measurer = {});
    ~TextTool() override;

    QString name() const override { return QStringLiteral("Text"); }

    State state() const;
    /** The shape being edited; none when not editing. */
    const std::shared_ptr<TextShape> &selectedShape() const { return m_selectedShape; }
    const DragHandler *dragHandler() const { return m_dragHandler.get(); }
    /** The wrapping width of text without an explicit width; raised to the drawing's width when editing begins. */
    double maxWidth() const { return m_maxWidth; }
    /** Made, with its controls, on first use and kept. */
    TextShapeEditingView &editingView();
    const std::shared_ptr<TextShapeEditingView> &sharedEditingView();

    void activate(const std::shared_ptr<LimneryViewShapeUpdating> &shapeUpdater,
                  const ToolOperationContext &context,
                  const ShapePtr &shape) override;
    void deactivate(const ToolOperationContext &context) override;
    void handleTap(const ToolOperationContext &context, QPointF point) override;
    void handleDragStart(const ToolOperationContext &context, QPointF point) override;
    void handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity) override;
    void handleDragEnd(const ToolOperationContext &context, QPointF point) override;
    void handleDragCancel(const ToolOperationContext &context, QPointF point) override;
    void apply(const ToolOperationContext &context, UserSettings &userSettings) override;
    /** The edited shape changed by an operation (undo or redo included): the editor follows it. */
    void shapeDidUpdate(const ToolOperationContext &context, const ShapePtr &shape) override;

    /**
     * Records what was typed since editing began or since the last commit as
     * one step (folded into the shape's add when that is the step before).
     * A host calls it before undo and redo, so that they take the typing first.
     */
    void commitPendingEdit(const ToolOperationContext &context);

    /**
     * Ends the editing as a tap away from the text does, without the tap: what was typed is
     * committed, the shape is drawn again and stays selected. A drag under way is cancelled
     * first. False when no shape is edited. The host is not told (it asked).
     */
    bool endEditing(const ToolOperationContext &context);

    /** Places the editing view over the edited shape, with its text, font and colour. */
    void updateShapeFrame();
    /** The edited shape's text box, centred on its origin (callers store it moved boxShift right). */
    QRectF computeBounds();
    /** computeBounds() moved boxShift to the right: the box a shape stores. */
    QRectF computeStoredBounds();

private:
    class TextViewListener;

    void handleTapWhenNotEditing(const ToolOperationContext &context, QPointF point);
    void beginEditing(const ToolOperationContext &context, const std::shared_ptr<TextShape> &shape);
    void deleteEditedShape(const ToolOperationContext &context);
    /** Commits the typing and ends the editing; the shape stays selected. */
    void stopEditing(const ToolOperationContext &context);
    void commitPendingEdit(DrawingOperationStack &stack);
    void beginDrag(const ToolOperationContext &context, QPointF point);
    bool isInEditedBox(QPointF point) const;
    double fittedWidth(double width);

    // Text view messages.
    void textViewDidChange();
    void textViewDidBeginEditing();
    void textViewShouldEndEditing();

    std::weak_ptr<TextToolDelegate> m_delegate;
    TextMeasurer m_measurer;
    std::unique_ptr<DragHandler> m_dragHandler;
    std::shared_ptr<TextShape> m_selectedShape;
    QString m_originalText;
    double m_maxWidth = initialMaxWidth;
    std::weak_ptr<LimneryViewShapeUpdating> m_shapeUpdater;
    std::shared_ptr<TextViewListener> m_textViewListener;
    std::shared_ptr<TextShapeEditingView> m_editingView;
};

} // namespace limnery
