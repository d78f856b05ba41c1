#pragma once

#include "limnery/ShapeTransform.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace limnery {

class TextShapeEditingView;
class TextView;

/** Told when the editing view was placed anew or its controls changed, so that the on-screen editor follows. */
class TextShapeEditingViewObserver
{
public:
    virtual ~TextShapeEditingViewObserver() = default;
    virtual void editingViewDidLayout(TextShapeEditingView &) = 0;
};

/**
 * What the text tool shows over the canvas while a text shape is edited: the
 * text view, placed over the box where the shape draws its text and under
 * the same rotation and scale, and small controls around it (delete,
 * resize-and-rotate, change width) that it can tell under a point.
 *
 * Its own coordinates are the edited shape's (before the shape's transform);
 * transform() maps them into the canvas's, which are the drawing's. GUI
 * thread only.
 */
class TextShapeEditingView
{
public:
    enum class DragActionType { Delete, ResizeAndRotate, ChangeWidth };

    /**
     * Where a control sits: the point `textAnchor` of the text view's rectangle
     * (fractions: (0, 0) top left, (1, 1) bottom right) moved by `offset`
     * carries the control's own point `controlAnchor`.
     */
    struct ControlPlacement
    {
        QPointF textAnchor;
        QPointF offset;
        QPointF controlAnchor;
        QSizeF size{36, 36};
        /**
         * Keeps its size on screen whatever the shape's scale and the canvas's zoom; its offset
         * is then in screen points at the shape's scale (it follows the text, not the zoom).
         */
        bool keepsScreenSize = false;
    };

    struct Control
    {
        DragActionType dragActionType;
        ControlPlacement placement;
    };

    static constexpr double controlSide = 36.0;

    /** The standard controls: outside the text's corners, scaled with the text. */
    static ControlPlacement standardPlacement(DragActionType type);
    /**
     * The annotation editor's controls: over the text's corners (delete top left, change width
     * top right, resize-and-rotate bottom right), keeping their size on screen.
     */
    static ControlPlacement editorPlacement(DragActionType type);

    explicit TextShapeEditingView(std::shared_ptr<TextView> textView);
    TextShapeEditingView(const TextShapeEditingView &) = delete;
    TextShapeEditingView &operator=(const TextShapeEditingView &) = delete;

    TextView &textView() const { return *m_textView; }
    const std::shared_ptr<TextView> &sharedTextView() const { return m_textView; }
    void setObserver(std::weak_ptr<TextShapeEditingViewObserver> observer) { m_observer = std::move(observer); }

    /** In the order added; where controls overlap, the one added first answers. */
    const std::vector<Control> &controls() const { return m_controls; }
    void addControl(DragActionType type, const ControlPlacement &placement);
    /** Delete, resize-and-rotate and change-width, in that order, with standardPlacement(). */
    void addStandardControls();

    /** The text view's rectangle in the shape's coordinates. */
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds);
    /** The edited shape's transform, which maps this view's coordinates into the canvas's. */
    const ShapeTransform &shapeTransform() const { return m_shapeTransform; }
    void setShapeTransform(const ShapeTransform &transform);
    QTransform transform() const { return m_shapeTransform.affineTransform(); }
    /** Screen points per canvas unit (the canvas's zoom), for controls that keep their size on screen. */
    double pointsPerUnit() const { return m_pointsPerUnit; }
    void setPointsPerUnit(double pointsPerUnit);

    /** A control's rectangle in this view's coordinates. */
    QRectF controlRect(const Control &control) const;
    /**
     * The control under a point of the canvas (the view's parent): the first
     * whose rectangle, mapped into the canvas, holds it. None when no control
     * does, or when the view is not shown on a canvas.
     */
    std::optional<DragActionType> getDragActionType(QPointF point) const;
    /**
     * The width of the standard change-width control as laid out (0 when the
     * standard controls were not installed), which the width drag keeps
     * between the finger and the text's edge.
     */
    double changeWidthControlWidth() const;

    /** Whether the view is shown on a canvas (set by the canvas). */
    bool isInHierarchy() const { return m_isInHierarchy; }
    void setInHierarchy(bool shown) { m_isInHierarchy = shown; }

    /** The text view's size for a proposed size. */
    QSizeF sizeThatFits(QSizeF proposed) const;
    bool becomeFirstResponder();
    bool resignFirstResponder();

    /** Tells the observer that the placement is final for now. */
    void layoutIfNeeded();

private:
    std::shared_ptr<TextView> m_textView;
    std::weak_ptr<TextShapeEditingViewObserver> m_observer;
    std::vector<Control> m_controls;
    bool m_hasStandardChangeWidthControl = false;
    QRectF m_bounds;
    ShapeTransform m_shapeTransform;
    double m_pointsPerUnit = 1.0;
    bool m_isInHierarchy = false;
};

} // namespace limnery
