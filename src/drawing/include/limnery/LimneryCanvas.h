#pragma once

#include "limnery/Color.h"
#include "limnery/DrawingTool.h"
#include "limnery/ImmediatePanGestureRecognizer.h"

#include <QImage>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace limnery {

class Drawing;
class DrawingOperationStack;
class LimneryCanvas;
class TextShapeEditingView;
class ToolSettings;
class UserSettings;

/**
 * The host's view of the canvas (an annotation editor): tool switches, drags
 * and changes of the user settings. Every method may be left empty.
 */
class LimneryViewDelegate
{
public:
    virtual ~LimneryViewDelegate() = default;
    /** After a tool switch, and after the drawing was replaced while a tool is set. */
    virtual void limneryViewDidSwitchTo(LimneryCanvas &, const DrawingToolPtr &) {}
    /** After the tool handled the start of a touch. */
    virtual void limneryViewDidStartDragWith(LimneryCanvas &, const DrawingToolPtr &) {}
    /** After the tool handled the end of a drag that went past the tap threshold. */
    virtual void limneryViewDidEndDragWith(LimneryCanvas &, const DrawingToolPtr &) {}
    virtual void limneryViewDidChangeStrokeColor(LimneryCanvas &, std::optional<Color>) {}
    virtual void limneryViewDidChangeFillColor(LimneryCanvas &, std::optional<Color>) {}
    virtual void limneryViewDidChangeStrokeWidth(LimneryCanvas &, double) {}
    virtual void limneryViewDidChangeFontName(LimneryCanvas &, const QString &) {}
    virtual void limneryViewDidChangeFontSize(LimneryCanvas &, double) {}
};

/** The on-screen layer over the canvas: told when what it shows changed. Every method may be left empty. */
class LimneryCanvasDisplay
{
public:
    virtual ~LimneryCanvasDisplay() = default;
    /** The shown image or the selection indicator changed. */
    virtual void canvasNeedsDisplay(LimneryCanvas &) {}
    /** A tool shows another view over the canvas (or none). */
    virtual void canvasDidChangeInteractiveView(LimneryCanvas &) {}
    /** The drawing (and with it the undo history) was replaced. */
    virtual void canvasDidReplaceDrawing(LimneryCanvas &) {}
    /** A deferred step (a tool switch) waits for the next turn of the event loop. */
    virtual void canvasDidScheduleWork(LimneryCanvas &) {}
};

/**
 * The drawing canvas without a window: one drawing shown at a view size,
 * touches routed through an ImmediatePanGestureRecognizer to the current
 * tool, the committed shapes kept in a persistent image and the shape in
 * progress drawn over a transient one, the outline of the selected shape,
 * and the tool's interactive view (the text editor). A window layer (the Qt
 * Quick LimneryView) feeds it touches and shows what it renders.
 *
 * A drawing keeps the coordinate space it was made in: the canvas maps view
 * points to drawing units with a scale on each axis, so a resized view never
 * misplaces shapes. A new, empty drawing (and one without area) takes the
 * view's size.
 *
 * GUI thread only. A tool switch runs on a later turn of the event loop
 * (runDeferredWork(), posted automatically when an event loop runs).
 */
class LimneryCanvas
{
public:
    /** The outline of the selected shape, in view coordinates. */
    struct SelectionIndicator
    {
        bool visible = false;
        /** The shape's bounding rectangle grown by the inset, in the shape's own coordinates. */
        QRectF rect;
        /** From the shape's own coordinates to the view's. */
        QTransform transform;
        QPolygonF outline() const;
    };

    static constexpr double defaultDrawingSide = 320.0;

    LimneryCanvas();
    ~LimneryCanvas();
    LimneryCanvas(const LimneryCanvas &) = delete;
    LimneryCanvas &operator=(const LimneryCanvas &) = delete;

    /** Held weakly: an expired delegate is not called. */
    void setDelegate(std::weak_ptr<LimneryViewDelegate> delegate) { m_delegate = std::move(delegate); }
    void setDisplay(std::weak_ptr<LimneryCanvasDisplay> display) { m_display = std::move(display); }

    const DrawingToolPtr &tool() const { return m_tool; }
    /**
     * Switches to a tool, optionally starting it on a shape, on the next turn
     * of the event loop: a drag under way is cancelled for the old tool, which
     * is then deactivated, and the new one activated (the rest of that touch
     * reaches no tool). Nothing happens when the tool is already the current one.
     */
    void setTool(DrawingToolPtr tool, ShapePtr shape = nullptr);

    UserSettings &userSettings() const { return *m_userSettings; }
    ToolSettings &toolSettings() const { return *m_toolSettings; }

    const std::shared_ptr<Drawing> &drawing() const { return m_drawing; }
    /**
     * Replaces the drawing: the tool is deactivated, a new empty undo history
     * starts, the tool is activated again with no shape and the delegate told
     * of it, and every shape is rendered anew. The drawing keeps its size
     * unless it is empty or has no area; then it takes the view's.
     */
    void setDrawing(std::shared_ptr<Drawing> drawing);
    const std::shared_ptr<DrawingOperationStack> &operationStack() const { return m_operationStack; }
    ToolOperationContext toolOperationContext() const;

    /** Layout: the view's size in points and its device pixels per point. */
    void setViewSize(QSizeF size, double devicePixelRatio = 1.0);
    QSizeF viewSize() const { return m_viewSize; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    /** Drawing units to view points (a scale on each axis; the identity when either size has no area). */
    QTransform viewFromDrawing() const;
    QPointF toDrawing(QPointF viewPoint) const;
    /** View points per drawing unit, the mean of the two axes. */
    double pointsPerUnit() const;

    /** Touches in view points, times in seconds. */
    void touchesBegan(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time);
    void touchesMoved(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time);
    void touchesEnded(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches, double time);
    void touchesCancelled(const std::vector<ImmediatePanGestureRecognizer::Touch> &touches);
    const ImmediatePanGestureRecognizer &gestureRecognizer() const { return m_recognizer; }

    /** The images, in device pixels of the view: committed shapes, and during a drag the base and the shown result. */
    const QImage &persistentBuffer() const { return m_persistentBuffer; }
    const QImage &transientBuffer() const { return m_transientBuffer; }
    const QImage &transientBufferWithShapeInProgress() const { return m_transientBufferWithShapeInProgress; }
    /** What the view shows: the persistent image, or during a drag the transient one with the shape in progress. */
    const QImage &displayedImage() const;

    QPointF selectionIndicatorInset() const { return m_selectionIndicatorInset; }
    void setSelectionIndicatorInset(QPointF inset);
    const SelectionIndicator &selectionIndicator() const { return m_selectionIndicator; }

    /** The drawing alone at a size (the drawing's own when none). */
    std::optional<QImage> render(std::optional<QSizeF> size, double scale = 1.0) const;
    /** The drawing composited over an image (a photograph), scaled to its size. */
    std::optional<QImage> renderOver(const QImage &image, double scale = 1.0) const;

    /** Re-renders every committed shape and shows the result. */
    void redrawPersistentBuffer();
    /** Re-renders when a tool marked the image dirty, and places the selection indicator. */
    void refresh();
    /** redrawPersistentBuffer(), then the indicator. */
    void redrawAllShapes();

    /** Runs what waits for the next turn (tool switches); posted by itself, callable directly from tests. */
    void runDeferredWork();
    bool hasDeferredWork() const { return !m_deferred.empty(); }

private:
    class Listener;
    enum class Shown { Persistent, Transient };

    void didPan(ImmediatePanGestureRecognizer &recognizer);
    void redrawTransientBuffer();
    void applyPersistentBuffer();
    void updateSelectionIndicator();
    void adoptViewSizeIfNew();
    void placeInteractiveView();
    QImage makeBuffer() const;
    QTransform deviceFromDrawing() const;
    void needsDisplay();
    void defer(std::function<void()> work);

    // Listener callbacks.
    void didAddShape(const ShapePtr &shape);
    void didUpdateShape(const ShapePtr &shape);
    void didRemoveShape(const ShapePtr &shape);
    void didSetSelectedShape();
    void didSetInteractiveView(const std::shared_ptr<TextShapeEditingView> &view,
                               const std::shared_ptr<TextShapeEditingView> &oldValue);
    void userSettingsDidChange(const std::function<void(LimneryViewDelegate &)> &tell);

    std::shared_ptr<Listener> m_listener;
    std::weak_ptr<LimneryViewDelegate> m_delegate;
    std::weak_ptr<LimneryCanvasDisplay> m_display;
    DrawingToolPtr m_tool;
    std::shared_ptr<UserSettings> m_userSettings;
    std::shared_ptr<ToolSettings> m_toolSettings;
    std::shared_ptr<Drawing> m_drawing;
    std::shared_ptr<DrawingOperationStack> m_operationStack;
    ImmediatePanGestureRecognizer m_recognizer;

    QSizeF m_viewSize;
    double m_devicePixelRatio = 1.0;
    QImage m_persistentBuffer;
    QImage m_transientBuffer;
    QImage m_transientBufferWithShapeInProgress;
    Shown m_shown = Shown::Persistent;

    QPointF m_selectionIndicatorInset{-4, -4};
    SelectionIndicator m_selectionIndicator;

    std::vector<std::function<void()>> m_deferred;
    bool m_deferredPosted = false;
    std::unique_ptr<QObject> m_deferralContext;
};

} // namespace limnery
