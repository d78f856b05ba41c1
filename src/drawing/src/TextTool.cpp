/*
 * Runs in-place editing of text shapes on a drawing. A tap either opens an existing text shape or
 * creates one. One shared TextShapeEditingView mirrors the selected shape, and typing comes back
 * through TextViewListener into textViewDidChange, which updates the shape's text and box. While a
 * shape is selected, drags go to a DragHandler chosen by where the drag starts. m_originalText
 * holds the text last recorded, and commitPendingEdit turns any difference into one
 * EditTextOperation before drags, stops and deactivation.
 */
#include "limnery/TextTool.h"

#include "limnery/DragHandler.h"
#include "limnery/Drawing.h"
#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/ShapeGeometry.h"
#include "limnery/TextShape.h"
#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace limnery {

/** Passes the text view's messages on to the tool while the tool lives. */
class TextTool::TextViewListener final : public TextViewDelegate
{
public:
    explicit TextViewListener(TextTool *tool) : m_tool(tool) {}
    // Called from the tool's destructor, so any message that still reaches this listener
    // afterwards does nothing.
    void detach() { m_tool = nullptr; }

    void textViewDidChange(TextView &) override
    {
        if (m_tool)
            m_tool->textViewDidChange();
    }
    void textViewDidBeginEditing(TextView &) override
    {
        if (m_tool)
            m_tool->textViewDidBeginEditing();
    }
    bool textViewShouldEndEditing(TextView &) override
    {
        if (m_tool)
            m_tool->textViewShouldEndEditing();
        // Ending editing is always allowed here; the tool only clears the shape's editing flag.
        return true;
    }

private:
    TextTool *m_tool;
};

TextTool::TextTool(std::weak_ptr<TextToolDelegate> delegate, TextMeasurer measurer)
    : m_delegate(std::move(delegate))
    , m_measurer(std::move(measurer))
    , m_textViewListener(std::make_shared<TextViewListener>(this))
{
}

TextTool::~TextTool()
{
    m_textViewListener->detach();
}

TextTool::State TextTool::state() const
{
    // Idle with no shape selected, Dragging while a drag handler exists, Editing otherwise.
    if (!m_selectedShape)
        return State::Idle;
    return m_dragHandler ? State::Dragging : State::Editing;
}

TextShapeEditingView &TextTool::editingView()
{
    return *sharedEditingView();
}

const std::shared_ptr<TextShapeEditingView> &TextTool::sharedEditingView()
{
    // Created on first use and reused for every shape afterwards; a live delegate configures it,
    // otherwise it gets the standard controls.
    if (!m_editingView) {
        auto textView = std::make_shared<TextView>(m_measurer);
        textView->setDelegate(m_textViewListener);
        m_editingView = std::make_shared<TextShapeEditingView>(std::move(textView));
        if (auto delegate = m_delegate.lock())
            delegate->textToolWillUseEditingView(*m_editingView);
        else
            m_editingView->addStandardControls();
    }
    return m_editingView;
}

void TextTool::activate(const std::shared_ptr<LimneryViewShapeUpdating> &shapeUpdater,
                        const ToolOperationContext &context,
                        const ShapePtr &shape)
{
    m_shapeUpdater = shapeUpdater;
    // Any other kind of shape, or none, only stores the updater and leaves the tool idle.
    if (shape && shape->kind() == TextShape::staticKind)
        beginEditing(context, std::static_pointer_cast<TextShape>(shape));
}

void TextTool::deactivate(const ToolOperationContext &context)
{
    ToolSettings &toolSettings = *context.toolSettings;
    // Unlike stopEditing, deactivation also drops any drag handler without cancelling it and
    // clears the selection in the tool settings.
    m_dragHandler.reset();
    if (const auto view = toolSettings.interactiveView())
        view->resignFirstResponder();
    commitPendingEdit(*context.operationStack);
    if (m_selectedShape)
        m_selectedShape->setBeingEdited(false);
    toolSettings.setInteractiveView(nullptr);
    toolSettings.setSelectedShape(nullptr);
    toolSettings.setPersistentBufferDirty(true);
    m_selectedShape = nullptr;
}

void TextTool::handleTap(const ToolOperationContext &context, QPointF point)
{
    if (!m_selectedShape) {
        handleTapWhenNotEditing(context, point);
        return;
    }
    // A tap on the delete control removes the shape, a tap inside the box keeps editing, and any
    // other tap stops editing; only the first and last tell the delegate of a tap away.
    const std::optional<TextShapeEditingView::DragActionType> control = editingView().getDragActionType(point);
    if (control == TextShapeEditingView::DragActionType::Delete) {
        deleteEditedShape(context);
    } else if (isInEditedBox(point)) {
        return; // the touch belongs to the text
    } else {
        stopEditing(context);
    }
    if (auto delegate = m_delegate.lock())
        delegate->textToolDidTapAway(point);
}

bool TextTool::endEditing(const ToolOperationContext &context)
{
    if (!m_selectedShape)
        return false;
    // A drag cut short puts the text back where it was, as a cancelled drag does.
    if (std::unique_ptr<DragHandler> handler = std::move(m_dragHandler))
        handler->handleDragCancel(context, {});
    stopEditing(context);
    return true;
}

void TextTool::stopEditing(const ToolOperationContext &context)
{
    ToolSettings &toolSettings = *context.toolSettings;
    // Typing since the last commit becomes one undoable operation before the shape leaves editing.
    commitPendingEdit(*context.operationStack);
    if (m_selectedShape)
        m_selectedShape->setBeingEdited(false);
    toolSettings.setInteractiveView(nullptr);
    toolSettings.setPersistentBufferDirty(true);
    // The shape stays selected in the tool settings.
    m_selectedShape = nullptr;
}

void TextTool::handleTapWhenNotEditing(const ToolOperationContext &context, QPointF point)
{
    // A tap on an existing text shape edits it; elsewhere a new shape takes the user's settings,
    // is placed at the delegate's chosen point or at the tap, and is added through the operation
    // stack so it can be undone.
    if (const std::shared_ptr<TextShape> hit = context.drawing->getShape<TextShape>(point)) {
        beginEditing(context, hit);
        context.toolSettings->setPersistentBufferDirty(true);
        return;
    }
    auto shape = std::make_shared<TextShape>();
    shape->applyUserSettings(*context.userSettings);
    m_selectedShape = shape;
    const auto delegate = m_delegate.lock();
    const QPointF placement = delegate ? delegate->textToolPointForNewText(point) : point;
    ShapeTransform transform = shape->transform();
    transform.translation = placement;
    shape->setTransform(transform);
    beginEditing(context, shape);
    context.operationStack->apply(AddShapeOperation(shape));
}

void TextTool::beginEditing(const ToolOperationContext &context, const std::shared_ptr<TextShape> &shape)
{
    m_dragHandler.reset();
    // The baseline for commitPendingEdit: only text that differs from this is recorded.
    m_originalText = shape->text();
    const double drawingWidth = context.drawing->size().width();
    // m_maxWidth only grows, and a drawing of infinite width leaves it as it is; e.g. 600 followed
    // by a 400-wide drawing keeps 600.
    if (std::isfinite(drawingWidth))
        m_maxWidth = std::max(m_maxWidth, drawingWidth);
    shape->setBeingEdited(true);
    if (auto updater = m_shapeUpdater.lock())
        updater->redrawAllShapes();
    // Must be set before computeStoredBounds, which measures m_selectedShape and returns an empty
    // rect without it.
    m_selectedShape = shape;
    shape->setBoundingRect(computeStoredBounds());
    updateShapeFrame();
    // The canvas then has this tool apply the settings: the shape takes the
    // current colour, font name and size.
    context.toolSettings->setSelectedShape(shape);
    const std::shared_ptr<TextShapeEditingView> &view = sharedEditingView();
    context.toolSettings->setInteractiveView(view);
    view->becomeFirstResponder();
}

void TextTool::deleteEditedShape(const ToolOperationContext &context)
{
    // Expects a selected shape, since shape is dereferenced without a check.
    const std::shared_ptr<TextShape> shape = m_selectedShape;
    ToolSettings &toolSettings = *context.toolSettings;
    m_dragHandler.reset();
    // Resigning lets the text view's delegate clear the editing flag as well; the removal goes on
    // the stack so undo can bring the shape back.
    editingView().resignFirstResponder();
    shape->setBeingEdited(false);
    context.operationStack->apply(RemoveShapeOperation(shape));
    m_selectedShape = nullptr;
    toolSettings.setSelectedShape(nullptr);
    toolSettings.setPersistentBufferDirty(true);
    toolSettings.setInteractiveView(nullptr);
}

void TextTool::commitPendingEdit(const ToolOperationContext &context)
{
    commitPendingEdit(*context.operationStack);
}

void TextTool::shapeDidUpdate(const ToolOperationContext &context, const ShapePtr &shape)
{
    Q_UNUSED(context);
    // Only updates to the edited shape matter.
    if (!shape || shape != m_selectedShape)
        return;
    // What the operations hold is now the text to compare later typing with.
    m_originalText = m_selectedShape->text();
    updateShapeFrame();
}

void TextTool::commitPendingEdit(DrawingOperationStack &stack)
{
    const std::shared_ptr<TextShape> shape = m_selectedShape;
    // Nothing is recorded with no shape or unchanged text, so repeated calls add at most one
    // operation per change.
    if (!shape || shape->text() == m_originalText)
        return;
    // The baseline moves to the current text; e.g. "Hi" typed over "" records "" to "Hi", and a
    // second call finds nothing to commit.
    const QString original = std::exchange(m_originalText, shape->text());
    stack.apply(EditTextOperation(shape, original, shape->text()));
}

void TextTool::handleDragStart(const ToolOperationContext &context, QPointF point)
{
    if (m_selectedShape)
        beginDrag(context, point);
}

void TextTool::beginDrag(const ToolOperationContext &context, QPointF point)
{
    using Type = TextShapeEditingView::DragActionType;
    // Controls win over the box: resize and rotate first, then width, then a move from inside the
    // box; a drag anywhere else gets no handler and leaves m_dragHandler null.
    const std::optional<Type> control = editingView().getDragActionType(point);
    std::unique_ptr<DragHandler> handler;
    if (control == Type::ResizeAndRotate)
        handler = std::make_unique<ResizeAndRotateHandler>(m_selectedShape, weak_from_this());
    else if (control == Type::ChangeWidth)
        handler = std::make_unique<ChangeWidthHandler>(m_selectedShape, weak_from_this());
    else if (isInEditedBox(point))
        handler = std::make_unique<MoveHandler>(m_selectedShape, weak_from_this());
    if (handler) {
        // Pending typing is committed first, so it becomes its own undo step before whatever the
        // drag records.
        commitPendingEdit(*context.operationStack);
        handler->setStartPoint(point);
    }
    m_dragHandler = std::move(handler);
}

void TextTool::handleDragContinue(const ToolOperationContext &context, QPointF point, QPointF velocity)
{
    if (m_dragHandler) {
        m_dragHandler->handleDragContinue(context, point, velocity);
        return;
    }
    if (!m_selectedShape)
        return;
    // A handler may begin in the middle of a drag that reaches a control.
    using Type = TextShapeEditingView::DragActionType;
    const std::optional<Type> control = editingView().getDragActionType(point);
    // Only the resize-and-rotate and width controls are picked up mid-drag; reaching the inside of
    // the box does not start a move.
    if (control == Type::ResizeAndRotate || control == Type::ChangeWidth)
        beginDrag(context, point);
}

void TextTool::handleDragEnd(const ToolOperationContext &context, QPointF point)
{
    // Moved out before the call, so the handler is released once it has ended and the tool is no
    // longer Dragging even if the handler calls back.
    if (std::unique_ptr<DragHandler> handler = std::move(m_dragHandler))
        handler->handleDragEnd(context, point);
    context.toolSettings->setPersistentBufferDirty(true);
    // Brings the editing view in line with whatever the handler changed.
    updateShapeFrame();
}

void TextTool::handleDragCancel(const ToolOperationContext &context, QPointF point)
{
    if (std::unique_ptr<DragHandler> handler = std::move(m_dragHandler))
        handler->handleDragCancel(context, point);
}

void TextTool::apply(const ToolOperationContext &context, UserSettings &userSettings)
{
    ToolSettings &toolSettings = *context.toolSettings;
    if (const std::shared_ptr<TextShape> shape = m_selectedShape) {
        shape->applyUserSettings(userSettings);
        // A new font size needs a new box, or the text would be cut off.
        shape->setBoundingRect(computeStoredBounds());
    }
    // Runs even with no shape; updateShapeFrame returns early then.
    updateShapeFrame();
    if (!toolSettings.selectedShape()) {
        // The edited shape was deselected (removed by undo or by the host):
        // editing stops and the shape is drawn again.
        m_dragHandler.reset();
        if (const std::shared_ptr<TextShape> shape = std::exchange(m_selectedShape, nullptr))
            shape->setBeingEdited(false);
        toolSettings.setInteractiveView(nullptr);
    }
    toolSettings.setPersistentBufferDirty(true);
}

bool TextTool::isInEditedBox(QPointF point) const
{
    // The shape's bounding rect, mapped by its transform, decides whether the point lies in the
    // edited text.
    return m_selectedShape
        && containsPoint(mappedBoundingBox(m_selectedShape->boundingRect(), m_selectedShape->transform()), point);
}

void TextTool::updateShapeFrame()
{
    const std::shared_ptr<TextShape> shape = m_selectedShape;
    if (!shape)
        return;
    TextShapeEditingView &view = editingView();
    TextView &textView = view.textView();
    // An input-method composition in progress is not overwritten.
    if (!textView.hasMarkedText())
        textView.setText(shape->text());
    textView.setFont(shape->fontName(), shape->fontSize());
    textView.setTextColor(shape->fillColor());
    // E.g. a 200-wide box is handed to the view as 203 wide, while the shape keeps 200.
    QRectF bounds = shape->boundingRect();
    // A little room, so the editor never wraps a line that the shape keeps whole.
    bounds.setWidth(bounds.width() + 3);
    view.setBounds(bounds);
    view.setShapeTransform(shape->transform());
    // The delegate hears of the transform before the view lays itself out.
    if (auto delegate = m_delegate.lock())
        delegate->textToolDidUpdateEditingViewTransform(view, shape->transform());
    view.layoutIfNeeded();
}

double TextTool::fittedWidth(double width)
{
    // Measures the current text at the given width with unlimited height and returns the width it
    // needs.
    return editingView().sizeThatFits(QSizeF(width, std::numeric_limits<double>::infinity())).width();
}

QRectF TextTool::computeBounds()
{
    const std::shared_ptr<TextShape> shape = m_selectedShape;
    if (!shape)
        return {};
    // The view is refreshed first, so the measurement uses the shape's current text and font.
    updateShapeFrame();
    const TextShapeEditingView &view = editingView();
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    auto box = [](double w, double h) { return QRectF(-w / 2, -h / 2, w, h); };

    if (const std::optional<double> explicitWidth = shape->explicitWidth()) {
        // Measured at the width the box gets, so that its height fits what is drawn.
        const double width = std::isfinite(*explicitWidth) ? std::max(*explicitWidth, minimumWidth) : minimumWidth;
        return box(width, view.sizeThatFits(QSizeF(width, unbounded)).height());
    }

    const double width = std::max(view.sizeThatFits(QSizeF(m_maxWidth, unbounded)).width(), minimumWidth);
    // Narrowed by what a box centred on the translation would reach past x 0 and maxWidth.
    const double x = shape->transform().translation.x();
    // E.g. m_maxWidth 800, width 300, x 100: the left edge is -50, so reduced becomes 250; the
    // right edge, 250, is within 800, so it stays 250.
    double reduced = width;
    if (const double left = x - width / 2; left < 0)
        reduced -= -left;
    if (const double right = x + width / 2; right > m_maxWidth)
        reduced -= right - m_maxWidth;
    const QSizeF fitted = view.sizeThatFits(QSizeF(reduced, unbounded));
    // The box is centred on the origin, with the height the text needs at the narrowed width and a
    // width never under minimumWidth.
    return box(std::max(fitted.width(), minimumWidth), fitted.height());
}

QRectF TextTool::computeStoredBounds()
{
    // The stored rect is the computed box shifted sideways by boxShift; its height is unchanged.
    return computeBounds().translated(boxShift, 0);
}

void TextTool::textViewDidChange()
{
    const std::shared_ptr<TextShape> shape = m_selectedShape;
    if (!shape)
        return;
    const TextView &textView = editingView().textView();
    // During a composition the shape keeps its last text, but its box is still recomputed and all
    // shapes redrawn.
    if (!textView.hasMarkedText())
        shape->setText(textView.text());
    shape->setBoundingRect(computeStoredBounds());
    updateShapeFrame();
    if (auto updater = m_shapeUpdater.lock())
        updater->redrawAllShapes();
}

void TextTool::textViewDidBeginEditing()
{
    // Called through the listener as the text view gains first responder, keeping the shape's
    // editing flag in step with the keyboard.
    if (m_selectedShape)
        m_selectedShape->setBeingEdited(true);
}

void TextTool::textViewShouldEndEditing()
{
    if (m_selectedShape)
        m_selectedShape->setBeingEdited(false);
}

} // namespace limnery
