#include "limnery/TextShapeEditingView.h"

#include "limnery/ShapeGeometry.h"
#include "limnery/TextView.h"

#include <cmath>

namespace limnery {

namespace {

bool isUsableFactor(double value)
{
    return value > 0 && std::isfinite(value);
}

} // namespace

TextShapeEditingView::ControlPlacement TextShapeEditingView::standardPlacement(DragActionType type)
{
    switch (type) {
    case DragActionType::Delete: // right edge on the text's left, bottom 3 above its top
        return {{0, 0}, {0, -3}, {1, 1}};
    case DragActionType::ResizeAndRotate: // 5 right of the text, 4 below it
        return {{1, 1}, {5, 4}, {0, 0}};
    case DragActionType::ChangeWidth: // 5 right of the text, bottom 4 above its top
        return {{1, 0}, {5, -4}, {0, 1}};
    }
    return {};
}

TextShapeEditingView::ControlPlacement TextShapeEditingView::editorPlacement(DragActionType type)
{
    // Each control reaches over its corner of the text, so it reads as the text's own handle.
    ControlPlacement placement;
    switch (type) {
    case DragActionType::Delete: // right = text left + 18, bottom = text top + 15
        placement = {{0, 0}, {18, 15}, {1, 1}};
        break;
    case DragActionType::ResizeAndRotate: // left = text right - 13, top = text bottom - 14
        placement = {{1, 1}, {-13, -14}, {0, 0}};
        break;
    case DragActionType::ChangeWidth: // left = text right - 13, bottom = text top + 14
        placement = {{1, 0}, {-13, 14}, {0, 1}};
        break;
    }
    placement.keepsScreenSize = true;
    return placement;
}

TextShapeEditingView::TextShapeEditingView(std::shared_ptr<TextView> textView)
    : m_textView(std::move(textView))
{
}

void TextShapeEditingView::addControl(DragActionType type, const ControlPlacement &placement)
{
    m_controls.push_back({type, placement});
    layoutIfNeeded();
}

void TextShapeEditingView::addStandardControls()
{
    for (DragActionType type : {DragActionType::Delete, DragActionType::ResizeAndRotate, DragActionType::ChangeWidth})
        addControl(type, standardPlacement(type));
    m_hasStandardChangeWidthControl = true;
}

void TextShapeEditingView::setBounds(const QRectF &bounds)
{
    m_bounds = bounds;
}

void TextShapeEditingView::setShapeTransform(const ShapeTransform &transform)
{
    m_shapeTransform = transform;
}

void TextShapeEditingView::setPointsPerUnit(double pointsPerUnit)
{
    m_pointsPerUnit = isUsableFactor(pointsPerUnit) ? pointsPerUnit : 1.0;
    layoutIfNeeded();
}

QRectF TextShapeEditingView::controlRect(const Control &control) const
{
    const ControlPlacement &p = control.placement;
    QSizeF size = p.size;
    QPointF offset = p.offset;
    if (p.keepsScreenSize) {
        // Counter the shape's scale and the canvas's zoom about the anchor; the offset is in
        // screen points at the shape's scale, so it still grows and turns with the text.
        const double onScreen = std::abs(m_shapeTransform.scale) * m_pointsPerUnit;
        if (isUsableFactor(onScreen))
            size /= onScreen;
        offset /= m_pointsPerUnit;
    }
    const QPointF anchor(m_bounds.x() + p.textAnchor.x() * m_bounds.width() + offset.x(),
                         m_bounds.y() + p.textAnchor.y() * m_bounds.height() + offset.y());
    return {anchor - QPointF(p.controlAnchor.x() * size.width(), p.controlAnchor.y() * size.height()), size};
}

std::optional<TextShapeEditingView::DragActionType> TextShapeEditingView::getDragActionType(QPointF point) const
{
    if (!m_isInHierarchy)
        return std::nullopt;
    for (const Control &control : m_controls) {
        if (containsPoint(mappedBoundingBox(controlRect(control), m_shapeTransform), point))
            return control.dragActionType;
    }
    return std::nullopt;
}

double TextShapeEditingView::changeWidthControlWidth() const
{
    return m_hasStandardChangeWidthControl ? controlSide : 0.0;
}

QSizeF TextShapeEditingView::sizeThatFits(QSizeF proposed) const
{
    return m_textView->sizeThatFits(proposed);
}

bool TextShapeEditingView::becomeFirstResponder()
{
    return m_textView->becomeFirstResponder();
}

bool TextShapeEditingView::resignFirstResponder()
{
    return m_textView->resignFirstResponder();
}

void TextShapeEditingView::layoutIfNeeded()
{
    if (auto observer = m_observer.lock())
        observer->editingViewDidLayout(*this);
}

} // namespace limnery
