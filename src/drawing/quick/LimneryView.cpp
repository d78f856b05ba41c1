/*
 * A Qt Quick item that hosts a LimneryCanvas. It paints the canvas's rendered image and selection
 * outline, passes mouse and touch input to the canvas as one-touch sets, and exposes tools, user
 * settings, undo and redo, and loading and saving drawings to QML. A private Hooks object acts as
 * the canvas's delegate and display, the delegate of the undo stack, and the delegate of the text
 * and selection tools. It turns their callbacks into this item's signals and keeps the
 * LimneryTextEditor attached to the canvas's interactive view. The editor's QML overlay is a child
 * item made once the component completes, and pointers landing on it are filtered back here. Only
 * one pointer, held in m_pointer, is followed at a time.
 */
#include "LimneryView.h"

#include "limnery/Drawing.h"
#include "limnery/DrawingJson.h"
#include "limnery/DrawingOperation.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/PenTool.h"
#include "limnery/SelectionTool.h"
#include "limnery/ShapeTools.h"
#include "limnery/TextShape.h"
#include "limnery/TextTool.h"
#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcLimneryView, "limnery.view")

namespace limnery::quick {

namespace {

// The mouse is one more pointer, apart from any touch's identifier.
constexpr int mousePointer = -1;

// The canvas takes times in seconds, so the event's millisecond timestamp is divided. For example,
// 1500 becomes 1.5.
double seconds(const QInputEvent *event)
{
    return double(event->timestamp()) / 1000.0;
}

// An invalid QColor stands for "no colour" and gives none. Any other colour is converted to RGB
// floating-point components with alpha.
std::optional<Color> toColor(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// The inverse of toColor: none becomes an invalid QColor, so a value read in QML and written back
// stays none.
QColor toQColor(const std::optional<Color> &color)
{
    return color ? color->toQColor() : QColor();
}

} // namespace

/** The view as the delegate of the canvas, its undo history and the text and selection tools. */
class LimneryView::Hooks final : public LimneryViewDelegate,
                                 public LimneryCanvasDisplay,
                                 public DrawingOperationStackDelegate,
                                 public TextToolDelegate,
                                 public SelectionToolDelegate
{
public:
    explicit Hooks(LimneryView &view) : m_view(view) {}

    void limneryViewDidSwitchTo(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        Q_EMIT m_view.toolChanged(tool->name());
    }
    void limneryViewDidStartDragWith(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        Q_EMIT m_view.dragBegan(tool->name());
    }
    void limneryViewDidEndDragWith(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        Q_EMIT m_view.dragEnded(tool->name());
    }
    void limneryViewDidChangeStrokeColor(LimneryCanvas &, std::optional<Color>) override { Q_EMIT m_view.strokeColorChanged(); }
    void limneryViewDidChangeFillColor(LimneryCanvas &, std::optional<Color>) override { Q_EMIT m_view.fillColorChanged(); }
    void limneryViewDidChangeStrokeWidth(LimneryCanvas &, double) override { Q_EMIT m_view.strokeWidthChanged(); }
    void limneryViewDidChangeFontName(LimneryCanvas &, const QString &) override { Q_EMIT m_view.fontNameChanged(); }
    void limneryViewDidChangeFontSize(LimneryCanvas &, double) override { Q_EMIT m_view.fontSizeChanged(); }

    // Each redraw request also rechecks whether a shape is selected, so selectionChanged follows
    // the selection without a callback from ToolSettings.
    void canvasNeedsDisplay(LimneryCanvas &) override
    {
        m_view.update();
        m_view.updateSelectionState();
    }
    void canvasDidChangeInteractiveView(LimneryCanvas &canvas) override
    {
        m_view.m_textEditor->setEditingView(canvas.toolSettings().interactiveView());
    }
    void canvasDidReplaceDrawing(LimneryCanvas &canvas) override
    {
        // Registers the hooks again on the canvas's operation stack, which may be a different
        // object after the drawing is replaced. Then it re-places the editor for the new drawing's
        // transform.
        canvas.operationStack()->setDelegate(m_view.m_hooks);
        m_view.m_textEditor->setViewTransform(canvas.viewFromDrawing());
        Q_EMIT m_view.undoStateChanged();
        Q_EMIT m_view.drawingChanged();
    }

    // Undo, redo and apply each change both what can be undone and the drawing that is shown.
    void operationStackDidUndo(DrawingOperationStack &, const DrawingOperation &) override { historyChanged(); }
    void operationStackDidRedo(DrawingOperationStack &, const DrawingOperation &) override { historyChanged(); }
    void operationStackDidApply(DrawingOperationStack &, const DrawingOperation &) override { historyChanged(); }

    void textToolDidTapAway(QPointF tappedPoint) override
    {
        // The tool reports the tap in drawing coordinates, and QML receives it in item
        // coordinates.
        Q_EMIT m_view.tappedOutsideText(m_view.m_canvas->viewFromDrawing().map(tappedPoint));
    }
    void textToolWillUseEditingView(TextShapeEditingView &view) override
    {
        // Controls over the text's corners that keep their size on screen.
        using Type = TextShapeEditingView::DragActionType;
        // The three controls are added before the tool starts using the view, so LimneryTextEditor
        // finds a rectangle for each of them.
        for (Type type : {Type::Delete, Type::ResizeAndRotate, Type::ChangeWidth})
            view.addControl(type, TextShapeEditingView::editorPlacement(type));
    }

    void selectionToolDidTapOnAlreadySelectedShape(const ShapePtr &shape) override
    {
        // QML is told only whether the tapped shape is a text shape; a null shape counts as not
        // text.
        Q_EMIT m_view.selectedShapeTapped(shape && shape->kind() == ShapeKind::Text);
    }

private:
    void historyChanged()
    {
        Q_EMIT m_view.undoStateChanged();
        Q_EMIT m_view.drawingChanged();
    }

    LimneryView &m_view;
};

LimneryView::LimneryView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_canvas(std::make_unique<LimneryCanvas>())
    , m_hooks(std::make_shared<Hooks>(*this))
    , m_textEditor(new LimneryTextEditor(this))
{
    // The same Hooks object serves as the canvas's delegate, its display and the delegate of its
    // undo stack.
    m_canvas->setDelegate(m_hooks);
    m_canvas->setDisplay(m_hooks);
    m_canvas->operationStack()->setDelegate(m_hooks);

    // The annotation editor's tools, in the order its picker lists them.
    m_textTool = std::make_shared<TextTool>(m_hooks);
    m_selectionTool = std::make_shared<SelectionTool>(m_hooks);
    m_tools = {
        std::make_shared<RectTool>(),
        std::make_shared<PenTool>(),
        std::make_shared<ArrowTool>(),
        m_textTool,
        std::make_shared<EraserTool>(),
        m_selectionTool,
        std::make_shared<EllipseTool>(),
        std::make_shared<LineTool>(),
        std::make_shared<StarTool>(),
        std::make_shared<TriangleTool>(),
        std::make_shared<PentagonTool>(),
        std::make_shared<AngleTool>(),
    };

    // Only left-button presses are taken. Filtering child events lets presses on the text overlay
    // reach handlePointerEvent, and keeping the grabs stops parent items from taking a drag over.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);
    setKeepMouseGrab(true);
    setKeepTouchGrab(true);
    setOpaquePainting(false);
    setAntialiasing(true);
}

LimneryView::~LimneryView()
{
    // The editor's QML goes before the object it is bound to.
    delete m_overlay;
    // The tools may still hold the editing view; nothing may reach this item any more.
    m_textEditor->setEditingView(nullptr);
    // Clears the canvas's delegate and display, so canvas callbacks made while members are torn
    // down no longer reach Hooks, which refers back to this item.
    m_canvas->setDelegate({});
    m_canvas->setDisplay({});
}

// Searches by name and returns the first matching tool, or null when no tool has that name.
DrawingToolPtr LimneryView::tool(const QString &name) const
{
    for (const DrawingToolPtr &tool : m_tools) {
        if (tool->name() == name)
            return tool;
    }
    return nullptr;
}

QString LimneryView::toolName() const
{
    return m_canvas->tool() ? m_canvas->tool()->name() : QString();
}

QStringList LimneryView::toolNames() const
{
    QStringList names;
    for (const DrawingToolPtr &tool : m_tools)
        names << tool->name();
    return names;
}

QColor LimneryView::strokeColor() const
{
    return toQColor(m_canvas->userSettings().strokeColor());
}

// An invalid colour clears the stroke. UserSettings notifies only on a real change, and its
// notification returns through the canvas as strokeColorChanged.
void LimneryView::setStrokeColor(const QColor &color)
{
    m_canvas->userSettings().setStrokeColor(toColor(color));
}

QColor LimneryView::fillColor() const
{
    return toQColor(m_canvas->userSettings().fillColor());
}

void LimneryView::setFillColor(const QColor &color)
{
    m_canvas->userSettings().setFillColor(toColor(color));
}

void LimneryView::clearStrokeColor()
{
    m_canvas->userSettings().setStrokeColor(std::nullopt);
}

void LimneryView::clearFillColor()
{
    m_canvas->userSettings().setFillColor(std::nullopt);
}

double LimneryView::strokeWidth() const
{
    return m_canvas->userSettings().strokeWidth();
}

// A negative, NaN or infinite width is ignored without any signal.
void LimneryView::setStrokeWidth(double width)
{
    if (std::isfinite(width) && width >= 0)
        m_canvas->userSettings().setStrokeWidth(width);
}

QString LimneryView::fontName() const
{
    return m_canvas->userSettings().fontName();
}

void LimneryView::setFontName(const QString &name)
{
    m_canvas->userSettings().setFontName(name);
}

double LimneryView::fontSize() const
{
    return m_canvas->userSettings().fontSize();
}

void LimneryView::setFontSize(double size)
{
    // A size that is zero, negative, NaN or infinite is ignored.
    if (std::isfinite(size) && size > 0)
        m_canvas->userSettings().setFontSize(size);
}

bool LimneryView::canUndo() const
{
    return m_canvas->operationStack()->canUndo();
}

bool LimneryView::canRedo() const
{
    return m_canvas->operationStack()->canRedo();
}

bool LimneryView::hasSelection() const
{
    return m_canvas->toolSettings().selectedShape() != nullptr;
}

bool LimneryView::hasShapes() const
{
    return !m_canvas->drawing()->shapes().empty();
}

QSizeF LimneryView::drawingSize() const
{
    return m_canvas->drawing()->size();
}

// Emits selectionChanged only when the selected-or-not state flips, not for every redraw.
void LimneryView::updateSelectionState()
{
    if (hasSelection() == m_hasSelection)
        return;
    m_hasSelection = hasSelection();
    Q_EMIT selectionChanged();
}

// An unknown name is logged and leaves the current tool in place.
bool LimneryView::selectTool(const QString &name)
{
    const DrawingToolPtr found = tool(name);
    if (!found) {
        qCWarning(lcLimneryView) << "No tool is called" << name;
        return false;
    }
    m_canvas->setTool(found);
    return true;
}

void LimneryView::editSelectedText()
{
    const ShapePtr selected = m_canvas->toolSettings().selectedShape();
    // Only a selected text shape is opened in the text tool; otherwise nothing changes.
    if (selected && selected->kind() == ShapeKind::Text)
        m_canvas->setTool(m_textTool, selected);
}

bool LimneryView::endTextEditing()
{
    // Returns false when the text tool is not current, when it is idle, or when it refuses to end
    // editing.
    if (m_canvas->tool() != m_textTool || m_textTool->state() == TextTool::State::Idle)
        return false;
    // A press held on the text goes with it: its release must not open the text again.
    pointerCancelled();
    if (!m_textTool->endEditing(m_canvas->toolOperationContext()))
        return false;
    // The text is drawn again, as after a gesture.
    m_canvas->refresh();
    return true;
}

void LimneryView::clearSelection()
{
    m_canvas->toolSettings().setSelectedShape(nullptr);
}

void LimneryView::removeSelectedShape()
{
    // Removal goes through the operation stack, so it can be undone.
    if (const ShapePtr selected = m_canvas->toolSettings().selectedShape())
        m_canvas->operationStack()->apply(RemoveShapeOperation(selected));
}

void LimneryView::undo()
{
    // Moves the text tool's pending edit into the history first, so undo acts on a stack that
    // already holds it. The same is done before redo.
    if (m_canvas->tool() == m_textTool)
        m_textTool->commitPendingEdit(m_canvas->toolOperationContext());
    m_canvas->operationStack()->undo();
}

void LimneryView::redo()
{
    if (m_canvas->tool() == m_textTool)
        m_textTool->commitPendingEdit(m_canvas->toolOperationContext());
    m_canvas->operationStack()->redo();
}

void LimneryView::clearRedoStack()
{
    m_canvas->operationStack()->clearRedoStack();
    // Hooks hears only undo, redo and apply from the stack, so this signal is emitted here.
    Q_EMIT undoStateChanged();
}

bool LimneryView::loadDrawing(const QByteArray &json, bool strict)
{
    // Strict decoding rejects input that lenient decoding may accept. Any failure is logged, and
    // the current drawing is kept.
    auto result = readDrawing(json, {strict ? DecodingMode::Strict : DecodingMode::Lenient});
    if (!result) {
        qCWarning(lcLimneryView) << "The drawing did not read:" << result.error().message();
        return false;
    }
    replaceDrawing(std::move(result).value());
    return true;
}

void LimneryView::newDrawing()
{
    // A new, empty drawing takes the item's current size.
    replaceDrawing(std::make_shared<Drawing>(size()));
}

void LimneryView::replaceDrawing(std::shared_ptr<Drawing> drawing)
{
    // The canvas answers through canvasDidReplaceDrawing, which re-attaches the undo stack and
    // emits the item's signals.
    m_canvas->setDrawing(std::move(drawing));
}

QByteArray LimneryView::drawingJson() const
{
    auto bytes = writeDrawing(*m_canvas->drawing(), {true, true});
    // A write failure is logged and returns an empty byte array.
    if (!bytes) {
        qCWarning(lcLimneryView) << "The drawing could not be written:" << bytes.error().message;
        return {};
    }
    return bytes.value();
}

// Painting and layout ----------------------------------------------------

void LimneryView::paint(QPainter *painter)
{
    const QImage &image = m_canvas->displayedImage();
    // The rendered image is stretched over the whole item. Before the canvas has an image, only
    // the selection outline can appear.
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(QPointF(), size()), image);
    }
    const LimneryCanvas::SelectionIndicator &indicator = m_canvas->selectionIndicator();
    if (indicator.visible) {
        const QPolygonF outline = indicator.outline();
        painter->setRenderHint(QPainter::Antialiasing);
        // Black dashes on a thin white halo, visible on any photograph.
        painter->setPen(QPen(QColor(255, 255, 255, 220), 4));
        painter->drawPolygon(outline);
        QPen dashes(Qt::black, 2);
        dashes.setDashPattern({2, 2}); // 4 on, 4 off, in units of the pen's width
        painter->setPen(dashes);
        painter->drawPolygon(outline);
    }
}

void LimneryView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a change in size affects the canvas layout; a move alone does not.
    if (newGeometry.size() != oldGeometry.size())
        layoutCanvas();
}

void LimneryView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A new device pixel ratio or window changes the canvas's pixel size.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        layoutCanvas();
}

void LimneryView::layoutCanvas()
{
    // Without a window the ratio is taken as 1. The editor's transform is updated because
    // viewFromDrawing depends on the view size.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_canvas->setViewSize(size(), dpr);
    m_textEditor->setViewTransform(m_canvas->viewFromDrawing());
    Q_EMIT drawingChanged();
}

void LimneryView::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // By now the item knows its QML engine and context, which the overlay needs.
    createOverlay();
}

void LimneryView::createOverlay()
{
    QQmlEngine *engine = qmlEngine(this);
    // An item with no QML engine gets no overlay, and a second call does not make another one.
    if (!engine || m_overlay)
        return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Limnery/TextEditingOverlay.qml")));
    // Initial properties given to a component that is not ready crash Qt 6.4.
    if (!component.isReady()) {
        qCWarning(lcLimneryView) << "The text editor could not be made:" << component.errorString();
        return;
    }
    QObject *object = component.createWithInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(m_textEditor)}},
                                                            qmlContext(this));
    m_overlay = qobject_cast<QQuickItem *>(object);
    // A root object that is not a QQuickItem is deleted, and the view works without an editor.
    if (!m_overlay) {
        qCWarning(lcLimneryView) << "The text editor could not be made:" << component.errorString();
        delete object;
        return;
    }
    // The QObject parent gives ownership, and the destructor deletes the overlay explicitly. The
    // parent item places it over the canvas visually.
    m_overlay->setParent(this);
    m_overlay->setParentItem(this);
}

// Pointers ---------------------------------------------------------------

void LimneryView::pointerPressed(int id, QPointF position, double time)
{
    // Each pointer reaches the canvas as a set holding one touch, whether it came from the mouse
    // or from a finger.
    m_canvas->touchesBegan({{id, position}}, time);
}

void LimneryView::pointerMoved(int id, QPointF position, double time)
{
    m_canvas->touchesMoved({{id, position}}, time);
}

void LimneryView::pointerReleased(int id, QPointF position, double time)
{
    const ImmediatePanGestureRecognizer &recognizer = m_canvas->gestureRecognizer();
    // Whether the gesture was a tap is read before touchesEnded hands the release to the canvas.
    const bool isTap = recognizer.isTracking() && !recognizer.hasExceededTapThreshold();
    m_canvas->touchesEnded({{id, position}}, time);
    // A tap inside the edited text puts the caret there, as it would in any text field.
    if (isTap && m_canvas->tool() == m_textTool && m_textTool->state() == TextTool::State::Editing) {
        if (const std::optional<QPointF> boxPoint = m_textEditor->boxPoint(position))
            m_textEditor->placeCursor(*boxPoint);
    }
}

void LimneryView::pointerCancelled()
{
    // A cancel carries no position. The followed pointer is cleared in every case.
    if (m_pointer)
        m_canvas->touchesCancelled({{*m_pointer, {}}});
    m_pointer.reset();
}

bool LimneryView::handlePointerEvent(QEvent *event, const QQuickItem *source)
{
    // Positions from an overlay item are mapped into this item's coordinates.
    auto toView = [this, source](QPointF p) { return source == this ? p : source->mapToItem(this, p); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF position = toView(mouse->position());
        if (event->type() == QEvent::MouseButtonPress) {
            // A non-left press, or any press while another pointer is already followed, is left
            // unhandled and falls to the base class.
            if (mouse->button() != Qt::LeftButton || m_pointer)
                return false;
            m_pointer = mousePointer;
            pointerPressed(mousePointer, position, seconds(mouse));
            // The canvas holds the press itself, not the text editor it came through: hiding the
            // editor (Escape, a tool change) must not take it away unnoticed.
            if (source != this)
                mouse->setExclusiveGrabber(mouse->point(0), this);
        } else if (m_pointer == mousePointer) {
            // Moves and releases are accepted even when they do not belong to the followed mouse,
            // but they do not reach the canvas.
            if (event->type() == QEvent::MouseMove) {
                pointerMoved(mousePointer, position, seconds(mouse));
            } else if (mouse->button() == Qt::LeftButton) {
                m_pointer.reset();
                pointerReleased(mousePointer, position, seconds(mouse));
            }
        }
        event->accept();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Double clicks are swallowed, so they reach neither the overlay nor the base class.
        event->accept();
        return true;
    case QEvent::UngrabMouse:
        // A child lost a press that the canvas followed through it.
        if (m_pointer == mousePointer && source != this && window() && window()->mouseGrabberItem() != this)
            pointerCancelled();
        return false;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // The first pressed finger becomes the followed pointer. For example, if finger 3 goes
        // down and then finger 5, only finger 3 drives the canvas and finger 5's updates are
        // dropped until finger 3 lifts.
        for (const QEventPoint &point : touch->points()) {
            const QPointF position = toView(point.position());
            switch (point.state()) {
            case QEventPoint::Pressed:
                if (!m_pointer) {
                    m_pointer = point.id();
                    pointerPressed(point.id(), position, seconds(touch));
                }
                break;
            case QEventPoint::Updated:
                if (m_pointer == point.id())
                    pointerMoved(point.id(), position, seconds(touch));
                break;
            case QEventPoint::Released:
                if (m_pointer == point.id()) {
                    m_pointer.reset();
                    pointerReleased(point.id(), position, seconds(touch));
                }
                break;
            default:
                break;
            }
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        pointerCancelled();
        event->accept();
        return true;
    default:
        return false;
    }
}

void LimneryView::mousePressEvent(QMouseEvent *event)
{
    // An unhandled press falls through to QQuickPaintedItem.
    if (!handlePointerEvent(event, this))
        QQuickPaintedItem::mousePressEvent(event);
}

void LimneryView::mouseMoveEvent(QMouseEvent *event)
{
    handlePointerEvent(event, this);
}

void LimneryView::mouseReleaseEvent(QMouseEvent *event)
{
    handlePointerEvent(event, this);
}

void LimneryView::mouseUngrabEvent()
{
    // Losing the mouse grab cancels only a gesture the mouse drives, not one a touch drives.
    if (m_pointer == mousePointer)
        pointerCancelled();
}

void LimneryView::touchEvent(QTouchEvent *event)
{
    handlePointerEvent(event, this);
}

void LimneryView::touchUngrabEvent()
{
    // Losing the touch grab cancels only a touch gesture, never the mouse's.
    if (m_pointer && m_pointer != mousePointer)
        pointerCancelled();
}

bool LimneryView::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // Pointers on the text editor and its controls drive the canvas: a drag
    // there moves, turns or widens the text; a tap places the caret.
    if (!m_overlay || !item || (item != m_overlay && !m_overlay->isAncestorOf(item)))
        return false;
    return handlePointerEvent(event, item);
}

} // namespace limnery::quick
