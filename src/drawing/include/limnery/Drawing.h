#pragma once

#include "limnery/Shape.h"

#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

namespace limnery {

class Drawing;

/** Told synchronously, on the caller's thread, of every add, update and remove; every method may be left empty. */
class DrawingDelegate
{
public:
    virtual ~DrawingDelegate() = default;
    virtual void drawingDidAddShape(Drawing &, const ShapePtr &) {}
    virtual void drawingDidUpdateShape(Drawing &, const ShapePtr &) {}
    /** Also sent when the shape was not in the drawing. */
    virtual void drawingDidRemoveShape(Drawing &, const ShapePtr &) {}
};

/**
 * The document: a coordinate space (size, in points) and the shapes in
 * drawing order (index 0 at the bottom). Shared by reference (hold it in a
 * std::shared_ptr); used by one thread at a time. Within the editor the list
 * changes through add, update and remove, which the operations call.
 */
class Drawing
{
public:
    explicit Drawing(QSizeF size = {});
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    /** Held weakly: an expired delegate is not called. */
    void setDelegate(std::weak_ptr<DrawingDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<DrawingDelegate> delegate() const { return m_delegate.lock(); }

    /** A plain value: setting it neither moves nor scales the shapes. */
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }

    const std::vector<ShapePtr> &shapes() const { return m_shapes; }
    /** Replaces the list without telling the delegate. */
    void setShapes(std::vector<ShapePtr> shapes) { m_shapes = std::move(shapes); }

    /** Appends on top (the same object may stand twice), then tells the delegate. */
    void add(ShapePtr shape);
    /** Tells the delegate that a shape changed in place; the list is unchanged. */
    void update(const ShapePtr &shape);
    /** Removes every occurrence of this object (not of equal ids), then tells the delegate. */
    void remove(const ShapePtr &shape);

    /** The lowest shape hit at the point that the filter accepts (the filter runs only on hit shapes). */
    ShapePtr getShape(QPointF point, const std::function<bool(const Shape &)> &filter = {}) const;

    /** The same over the shapes of one kind only. */
    template <typename T>
    std::shared_ptr<T> getShape(QPointF point, const std::function<bool(const T &)> &filter = {}) const
    {
        for (const ShapePtr &shape : m_shapes) {
            if (shape->kind() != T::staticKind || !shape->hitTest(point))
                continue;
            auto typed = std::static_pointer_cast<T>(shape);
            if (!filter || filter(*typed))
                return typed;
        }
        return nullptr;
    }

    /** Same size and pairwise equal shapes (exact comparison); what a read-back is checked against. */
    bool equals(const Drawing &other) const;

private:
    std::weak_ptr<DrawingDelegate> m_delegate;
    QSizeF m_size;
    std::vector<ShapePtr> m_shapes;
};

} // namespace limnery
