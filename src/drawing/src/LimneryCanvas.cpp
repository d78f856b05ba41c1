/*
 * Binds one drawing to a view. The canvas owns the drawing, its operation stack and both settings
 * objects, and a Listener relays their notifications back into the canvas. Touches pass through
 * the pan recognizer to didPan, which drives the active tool in drawing coordinates. Two images
 * carry the display: a persistent buffer of committed shapes and a transient one that adds the
 * tool's shape in progress, and displayedImage picks between them. Tool switches are queued
 * through defer and run on a later event loop turn, and the display and the delegate are held
 * weakly and told of each change.
 */
#include "limnery/LimneryCanvas.h"

#include "DrawingRenderer_p.h"
#include "limnery/Drawing.h"
#include "limnery/DrawingOperationStack.h"
#include "limnery/DrawingRenderer.h"
#include "limnery/ShapeGeometry.h"
#include "limnery/TextShapeEditingView.h"
#include "limnery/ToolSettings.h"
#include "limnery/UserSettings.h"

#include <QMetaObject>
#include <QPainter>

#include <cmath>

namespace limnery {

namespace {

// The persistent and transient images are refused beyond 2^28 pixels (1 GiB).
constexpr double maxPixelCount = double(1 << 28);

bool hasArea(QSizeF size)
{
    // Rejects zero, negative, NaN and infinite sides; NaN fails the > 0 tests.
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

} // namespace

/** The canvas as the delegate of its drawing and settings, and as the tools' shape updater. */
class LimneryCanvas::Listener final : public DrawingDelegate,
                                      public ToolSettingsDelegate,
                                      public UserSettingsDelegate,
                                      public LimneryViewShapeUpdating
{
public:
    explicit Listener(LimneryCanvas &canvas) : m_canvas(canvas) {}

    void drawingDidAddShape(Drawing &, const ShapePtr &shape) override { m_canvas.didAddShape(shape); }
    void drawingDidUpdateShape(Drawing &, const ShapePtr &shape) override { m_canvas.didUpdateShape(shape); }
    void drawingDidRemoveShape(Drawing &, const ShapePtr &shape) override { m_canvas.didRemoveShape(shape); }

    void toolSettingsDidSetSelectedShape(ToolSettings &, const ShapePtr &) override { m_canvas.didSetSelectedShape(); }
    void toolSettingsDidSetInteractiveView(ToolSettings &,
                                           const std::shared_ptr<TextShapeEditingView> &view,
                                           const std::shared_ptr<TextShapeEditingView> &oldValue) override
    {
        m_canvas.didSetInteractiveView(view, oldValue);
    }

    void userSettingsDidChangeStrokeColor(UserSettings &, std::optional<Color> color) override
    {
        m_canvas.userSettingsDidChange([&](LimneryViewDelegate &d) { d.limneryViewDidChangeStrokeColor(m_canvas, color); });
    }
    void userSettingsDidChangeFillColor(UserSettings &, std::optional<Color> color) override
    {
        m_canvas.userSettingsDidChange([&](LimneryViewDelegate &d) { d.limneryViewDidChangeFillColor(m_canvas, color); });
    }
    void userSettingsDidChangeStrokeWidth(UserSettings &, double width) override
    {
        m_canvas.userSettingsDidChange([&](LimneryViewDelegate &d) { d.limneryViewDidChangeStrokeWidth(m_canvas, width); });
    }
    void userSettingsDidChangeFontName(UserSettings &, const QString &name) override
    {
        m_canvas.userSettingsDidChange([&](LimneryViewDelegate &d) { d.limneryViewDidChangeFontName(m_canvas, name); });
    }
    void userSettingsDidChangeFontSize(UserSettings &, double size) override
    {
        m_canvas.userSettingsDidChange([&](LimneryViewDelegate &d) { d.limneryViewDidChangeFontSize(m_canvas, size); });
    }

    void redrawAllShapes() override { m_canvas.redrawAllShapes(); }

private:
    // A plain reference, so the canvas must detach this listener from every notifier before it
    // goes away, as the destructor does.
    LimneryCanvas &m_canvas;
};

QPolygonF LimneryCanvas::SelectionIndicator::outline() const
{
    // The indicator rect's corners are mapped through the combined shape and view transform, so a
    // rotated shape gets a rotated outline.
    return transform.map(QPolygonF(rect));
}

LimneryCanvas::LimneryCanvas()
    : m_listener(std::make_shared<Listener>(*this))
    , m_userSettings(std::make_shared<UserSettings>())
    , m_toolSettings(std::make_shared<ToolSettings>())
    , m_drawing(std::make_shared<Drawing>(QSizeF(defaultDrawingSide, defaultDrawingSide)))
    , m_operationStack(std::make_shared<DrawingOperationStack>(m_drawing))
    , m_recognizer([this](ImmediatePanGestureRecognizer &recognizer) { didPan(recognizer); })
    , m_deferralContext(std::make_unique<QObject>())
{
    m_drawing->setDelegate(m_listener);
    m_toolSettings->setDelegate(m_listener);
    m_userSettings->setDelegate(m_listener);
}

LimneryCanvas::~LimneryCanvas()
{
    // Nothing may reach a canvas that is going away.
    m_drawing->setDelegate({});
    m_toolSettings->setDelegate({});
    m_userSettings->setDelegate({});
}

ToolOperationContext LimneryCanvas::toolOperationContext() const
{
    return {m_drawing, m_operationStack, m_userSettings, m_toolSettings};
}

// Tool switches ------------------------------------------------------------

void LimneryCanvas::setTool(DrawingToolPtr tool, ShapePtr shape)
{
    // Compared with the current tool, not with a switch still waiting in the queue.
    if (tool == m_tool)
        return;
    // The switch runs on a later event loop turn, so a tool calling setTool from inside its own
    // handler is not replaced while it is still running.
    defer([this, tool = std::move(tool), shape = std::move(shape)] {
        // The tool that saw a drag begin sees it end, as a cancel; the new one never gets half of it.
        m_recognizer.cancel();
        // The old tool is deactivated before the new one is activated, both with the same context.
        if (m_tool)
            m_tool->deactivate(toolOperationContext());
        m_tool = tool;
        if (m_tool)
            m_tool->activate(m_listener, toolOperationContext(), shape);
        refresh();
        if (auto delegate = m_delegate.lock(); delegate && m_tool)
            delegate->limneryViewDidSwitchTo(*this, m_tool);
    });
}

void LimneryCanvas::defer(std::function<void()> work)
{
    m_deferred.push_back(std::move(work));
    // Only one queued call is posted for any number of deferred steps until it runs.
    if (m_deferredPosted)
        return;
    m_deferredPosted = true;
    // Posted to a context object that the canvas owns, so Qt drops the call if the canvas and its
    // context are destroyed first.
    QMetaObject::invokeMethod(m_deferralContext.get(), [this] { runDeferredWork(); }, Qt::QueuedConnection);
    if (auto display = m_display.lock())
        display->canvasDidScheduleWork(*this);
}

void LimneryCanvas::runDeferredWork()
{
    // The flag is cleared first, so a step that defers more work posts a fresh call instead of
    // being lost.
    m_deferredPosted = false;
    // Work deferred while this runs waits for the next turn.
    std::vector<std::function<void()>> work = std::exchange(m_deferred, {});
    for (const std::function<void()> &step : work)
        step();
}

// Drawing replacement and layout --------------------------------------------

void LimneryCanvas::setDrawing(std::shared_ptr<Drawing> drawing)
{
    // A null drawing is replaced by a new, empty default-sized one, so m_drawing is never null.
    if (!drawing)
        drawing = std::make_shared<Drawing>(QSizeF(defaultDrawingSide, defaultDrawingSide));
    // The old drawing stops reporting to this canvas; when the same drawing is passed again, it is
    // only detached and attached again.
    if (m_drawing != drawing)
        m_drawing->setDelegate({});
    m_drawing = std::move(drawing);
    // The tool sees the new drawing with the old history still in the context.
    if (m_tool)
        m_tool->deactivate(toolOperationContext());
    // The new drawing starts with an empty history, so undo never reaches into the previous
    // drawing.
    m_operationStack = std::make_shared<DrawingOperationStack>(m_drawing);
    m_drawing->setDelegate(m_listener);
    // Called after the new stack exists, so any empty drawing counts as new and takes the view's
    // size.
    adoptViewSizeIfNew();
    if (m_tool)
        m_tool->activate(m_listener, toolOperationContext(), nullptr);
    refresh();
    if (auto display = m_display.lock())
        display->canvasDidReplaceDrawing(*this);
    if (auto delegate = m_delegate.lock(); delegate && m_tool)
        delegate->limneryViewDidSwitchTo(*this, m_tool);
    redrawPersistentBuffer();
}

void LimneryCanvas::adoptViewSizeIfNew()
{
    // A drawing with shapes (or a history that can bring some back) keeps its
    // coordinate space; only a new, empty one, or one without area, takes the view's.
    const bool isNew = m_drawing->shapes().empty() && !m_operationStack->canUndo() && !m_operationStack->canRedo();
    // Example: an empty drawing under an 800×600 view becomes 800×600, while a 1000×1000 drawing
    // with shapes stays 1000×1000 and is scaled to fit.
    if ((isNew || !hasArea(m_drawing->size())) && hasArea(m_viewSize))
        m_drawing->setSize(m_viewSize);
}

void LimneryCanvas::setViewSize(QSizeF size, double devicePixelRatio)
{
    // An unusable size becomes an empty one, which makes makeBuffer return null images until a
    // real size arrives.
    m_viewSize = hasArea(size) ? size : QSizeF();
    // A ratio that is not a positive finite number falls back to 1.
    m_devicePixelRatio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    adoptViewSizeIfNew();
    redrawPersistentBuffer();
    updateSelectionIndicator();
    placeInteractiveView();
}

QTransform LimneryCanvas::viewFromDrawing() const
{
    const QSizeF size = m_drawing->size();
    if (!hasArea(size) || !hasArea(m_viewSize))
        return {};
    // The scale is not uniform. Example: a 1000×1000 drawing in a 500×250 view scales by 0.5 and
    // 0.25. The identity is returned while either side lacks area.
    return QTransform::fromScale(m_viewSize.width() / size.width(), m_viewSize.height() / size.height());
}

QPointF LimneryCanvas::toDrawing(QPointF viewPoint) const
{
    // Always invertible: the transform is either the identity or a scale by positive finite
    // factors.
    return viewFromDrawing().inverted().map(viewPoint);
}

double LimneryCanvas::pointsPerUnit() const
{
    const QTransform t = viewFromDrawing();
    // The average of the two scales; with 0.5 and 0.25 this is 0.375 points per drawing unit.
    return (t.m11() + t.m22()) / 2;
}

QTransform LimneryCanvas::deviceFromDrawing() const
{
    // Drawing to view first, then view to device pixels. Example: a scale of 0.5 at a ratio of 2
    // gives 1 device pixel per drawing unit.
    return viewFromDrawing() * QTransform::fromScale(m_devicePixelRatio, m_devicePixelRatio);
}

// Touches ------------------------------------------------------------------

void LimneryCanvas::touchesBegan(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time)
{
    m_recognizer.touchesBegan(touches, time);
}

void LimneryCanvas::touchesMoved(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time)
{
    m_recognizer.touchesMoved(touches, time);
}

void LimneryCanvas::touchesEnded(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time)
{
    m_recognizer.touchesEnded(touches, time);
}

void LimneryCanvas::touchesCancelled(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches)
{
    m_recognizer.touchesCancelled(touches);
}

void LimneryCanvas::didPan(ImmediatePanGestureRecognizer &recognizer)
{
    if (!m_tool)
        return;
    // The tool may be switched or dropped by what it calls; it lives until it returns.
    const DrawingToolPtr tool = m_tool;
    // The point is converted to drawing units, the coordinate space in which every tool handler
    // works.
    const QPointF point = toDrawing(recognizer.location());
    auto delegate = m_delegate.lock();
    switch (recognizer.state()) {
    case ImmediatePanGestureRecognizer::State::Began:
        m_transientBuffer = m_persistentBuffer; // shares the pixels until either changes
        tool->handleDragStart(toolOperationContext(), point);
        if (delegate)
            delegate->limneryViewDidStartDragWith(*this, tool);
        redrawTransientBuffer();
        break;
    case ImmediatePanGestureRecognizer::State::Changed: {
        // Points per second in the view, drawing units per second for the tool.
        const QPointF velocity = recognizer.velocity().value_or(QPointF());
        const QTransform toUnits = viewFromDrawing().inverted();
        // Example: (100, 50) points per second in a view scaled by 0.5 gives (200, 100) drawing
        // units per second.
        tool->handleDragContinue(toolOperationContext(), point, QPointF(velocity.x() * toUnits.m11(), velocity.y() * toUnits.m22()));
        redrawTransientBuffer();
        break;
    }
    case ImmediatePanGestureRecognizer::State::Ended:
        // A touch that never moved the tap threshold from its start ends as a cancelled drag
        // followed by a tap, so the tool drops any shape it began.
        if (recognizer.hasExceededTapThreshold()) {
            tool->handleDragEnd(toolOperationContext(), point);
            if (delegate)
                delegate->limneryViewDidEndDragWith(*this, tool);
        } else {
            tool->handleDragCancel(toolOperationContext(), point);
            tool->handleTap(toolOperationContext(), point);
        }
        // Shows the committed shapes again; any shape the tool committed has already redrawn the
        // persistent buffer through the drawing's notifications.
        applyPersistentBuffer();
        break;
    case ImmediatePanGestureRecognizer::State::Cancelled:
        tool->handleDragCancel(toolOperationContext(), point);
        applyPersistentBuffer();
        break;
    case ImmediatePanGestureRecognizer::State::Possible:
        break;
    }
    // Every state change ends in a refresh, so a tool that marked the persistent buffer dirty is
    // redrawn here.
    refresh();
}

// Images -------------------------------------------------------------------

QImage LimneryCanvas::makeBuffer() const
{
    if (!hasArea(m_viewSize))
        return {};
    // Rounded up to whole device pixels. Example: 100.3×50 points at a ratio of 2 gives 201×100
    // pixels.
    const double width = std::ceil(m_viewSize.width() * m_devicePixelRatio);
    const double height = std::ceil(m_viewSize.height() * m_devicePixelRatio);
    // Example: a 20000×20000 buffer is 4e8 pixels, above the limit, so a null image is returned
    // and nothing is drawn.
    if (!(width >= 1 && height >= 1) || width * height > maxPixelCount)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    // Filled only when the allocation succeeded; a null image is returned as it is.
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

const QImage &LimneryCanvas::displayedImage() const
{
    // The transient image is shown only during a drag; everything else shows the persistent one.
    return m_shown == Shown::Transient ? m_transientBufferWithShapeInProgress : m_persistentBuffer;
}

void LimneryCanvas::redrawPersistentBuffer()
{
    QImage image = makeBuffer();
    // Repaints every shape; a null image (no view size) is still stored, so an outdated picture is
    // not kept.
    if (!image.isNull())
        detail::paintShapes(image, *m_drawing, m_viewSize, m_devicePixelRatio);
    m_persistentBuffer = image;
    applyPersistentBuffer();
}

void LimneryCanvas::applyPersistentBuffer()
{
    m_shown = Shown::Persistent;
    needsDisplay();
}

void LimneryCanvas::redrawTransientBuffer()
{
    QImage image = makeBuffer();
    if (!image.isNull()) {
        // Each frame starts from the base image: the snapshot taken when the drag began, or for a
        // progressive tool the previous frame.
        QPainter painter(&image);
        if (!m_transientBuffer.isNull())
            painter.drawImage(0, 0, m_transientBuffer);
        if (m_tool) {
            // The tool renders in drawing coordinates, mapped straight to device pixels.
            painter.setTransform(deviceFromDrawing());
            painter.setRenderHint(QPainter::Antialiasing);
            m_tool->renderShapeInProgress(painter);
        }
    }
    m_transientBufferWithShapeInProgress = image;
    m_shown = Shown::Transient;
    // A progressive tool draws only what is new over what it drew before.
    if (m_tool && m_tool->isProgressive())
        m_transientBuffer = m_transientBufferWithShapeInProgress;
    needsDisplay();
}

void LimneryCanvas::refresh()
{
    if (m_toolSettings->isPersistentBufferDirty()) {
        redrawPersistentBuffer();
        // The flag is cleared only after the redraw has been done.
        m_toolSettings->setPersistentBufferDirty(false);
    }
    updateSelectionIndicator();
}

void LimneryCanvas::redrawAllShapes()
{
    redrawPersistentBuffer();
    updateSelectionIndicator();
}

void LimneryCanvas::setSelectionIndicatorInset(QPointF inset)
{
    m_selectionIndicatorInset = inset;
    updateSelectionIndicator();
}

void LimneryCanvas::updateSelectionIndicator()
{
    SelectionIndicator indicator;
    if (const ShapePtr &shape = m_toolSettings->selectedShape()) {
        indicator.visible = true;
        // The rect shrinks by the inset on each side. Example: (0, 0, 100, 50) with an inset of
        // (5, 5) gives (5, 5, 90, 40); a negative inset grows it.
        indicator.rect = shape->boundingRect().adjusted(m_selectionIndicatorInset.x(), m_selectionIndicatorInset.y(),
                                                        -m_selectionIndicatorInset.x(), -m_selectionIndicatorInset.y());
        // The shape's own transform is applied first, then the mapping from drawing to view.
        indicator.transform = shape->transform().affineTransform() * viewFromDrawing();
    }
    // With no selection, a default indicator replaces the old one, so a stale outline is never
    // left behind.
    m_selectionIndicator = indicator;
    needsDisplay();
}

void LimneryCanvas::needsDisplay()
{
    if (auto display = m_display.lock())
        display->canvasNeedsDisplay(*this);
}

std::optional<QImage> LimneryCanvas::render(std::optional<QSizeF> size, double scale) const
{
    // Renders from the drawing alone, independent of the view size and of the buffers.
    return limnery::render(*m_drawing, size, scale);
}

std::optional<QImage> LimneryCanvas::renderOver(const QImage &image, double scale) const
{
    return limnery::renderOver(*m_drawing, image, scale);
}

// Notifications ------------------------------------------------------------

void LimneryCanvas::didAddShape(const ShapePtr &shape)
{
    // Only the new shape is drawn, over the committed ones.
    QImage image = m_persistentBuffer.isNull() ? makeBuffer() : m_persistentBuffer.copy();
    // A separate copy is painted, so any image that shares the old pixels, such as a transient
    // base, stays as it was.
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setTransform(deviceFromDrawing());
        painter.setRenderHint(QPainter::Antialiasing);
        shape->render(painter);
    }
    m_persistentBuffer = image;
    applyPersistentBuffer();
}

void LimneryCanvas::didUpdateShape(const ShapePtr &shape)
{
    // A changed shape may have moved or shrunk, so all shapes are repainted rather than just the
    // one.
    redrawPersistentBuffer();
    if (m_tool)
        m_tool->shapeDidUpdate(toolOperationContext(), shape);
    // The tool may have changed the selection or marked the buffer dirty while handling the
    // update.
    refresh();
}

void LimneryCanvas::didRemoveShape(const ShapePtr &shape)
{
    redrawPersistentBuffer();
    // Removing the selected shape also clears the selection and its outline.
    if (shape && shape == m_toolSettings->selectedShape()) {
        m_toolSettings->setSelectedShape(nullptr);
        updateSelectionIndicator();
    }
}

void LimneryCanvas::didSetSelectedShape()
{
    updateSelectionIndicator();
    // A newly selected shape gets the current user settings through the tool.
    if (m_tool)
        m_tool->apply(toolOperationContext(), *m_userSettings);
}

void LimneryCanvas::didSetInteractiveView(const std::shared_ptr<TextShapeEditingView> &view,
                                          const std::shared_ptr<TextShapeEditingView> &oldValue)
{
    // Setting the same view again changes nothing.
    if (view == oldValue)
        return;
    if (oldValue) {
        oldValue->setInHierarchy(false);
        // A view taken off the canvas gives the keyboard up.
        oldValue->resignFirstResponder();
    }
    if (view)
        view->setInHierarchy(true);
    // The new view is given the current scale before the display is told about it.
    placeInteractiveView();
    if (auto display = m_display.lock())
        display->canvasDidChangeInteractiveView(*this);
}

void LimneryCanvas::placeInteractiveView()
{
    if (const std::shared_ptr<TextShapeEditingView> &view = m_toolSettings->interactiveView())
        view->setPointsPerUnit(pointsPerUnit());
}

void LimneryCanvas::userSettingsDidChange(const std::function<void(LimneryViewDelegate &)> &tell)
{
    // The tool applies the changed settings first, so the refresh and the delegate both see their
    // result.
    if (m_tool)
        m_tool->apply(toolOperationContext(), *m_userSettings);
    refresh();
    if (auto delegate = m_delegate.lock())
        tell(*delegate);
}

} // namespace limnery
