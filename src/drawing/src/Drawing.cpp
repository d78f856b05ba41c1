/*
 * Holds a drawing's size and its shapes in list order. It tells a weakly held delegate after each
 * add, update and remove, and only while that delegate still exists.
 */
#include "limnery/Drawing.h"

#include <algorithm>

namespace limnery {

Drawing::Drawing(QSizeF size)
    : m_size(size)
{
}

void Drawing::add(ShapePtr shape)
{
    // New shapes go at the end of the list.
    m_shapes.push_back(shape);
    if (auto delegate = m_delegate.lock())
        delegate->drawingDidAddShape(*this, shape);
}

void Drawing::update(const ShapePtr &shape)
{
    if (auto delegate = m_delegate.lock())
        delegate->drawingDidUpdateShape(*this, shape);
}

void Drawing::remove(const ShapePtr &shape)
{
    // Keep the argument alive: it may be a reference into the list itself.
    const ShapePtr removed = shape;
    // Erases every entry equal to this pointer, so a shape added twice is removed entirely.
    std::erase(m_shapes, removed);
    if (auto delegate = m_delegate.lock())
        delegate->drawingDidRemoveShape(*this, removed);
}

ShapePtr Drawing::getShape(QPointF point, const std::function<bool(const Shape &)> &filter) const
{
    // Returns the first shape in list order that is hit and passes the filter. A null filter
    // accepts any shape, and null is returned when nothing matches.
    for (const ShapePtr &shape : m_shapes) {
        if (shape->hitTest(point) && (!filter || filter(*shape)))
            return shape;
    }
    return nullptr;
}

bool Drawing::equals(const Drawing &other) const
{
    // Requires equal sizes, the same number of shapes and pairwise equal shapes in the same order.
    return m_size.width() == other.m_size.width() && m_size.height() == other.m_size.height()
        && std::equal(m_shapes.begin(), m_shapes.end(), other.m_shapes.begin(), other.m_shapes.end(),
                      [](const ShapePtr &l, const ShapePtr &r) { return l->equals(*r); });
}

} // namespace limnery
