/*
 * Connects an issue row's QML drop area to the reorder rule. The delegate is given the row's
 * element, the whole list and the dragged element. dropEntered() applies the rule to a copy of the
 * list and hands the reordered copy out through itemsMoved; its own list stays unchanged until it
 * is set again.
 */
#include "issues/CustomDropDelegate.h"

#include <QJSValue>
#include <QMetaObject>

namespace plumbrook {

namespace {

// QML hands values over wrapped (a JS value) or as null for "nothing".
QVariant unwrapped(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

bool isNothing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

CustomDropDelegate::CustomDropDelegate(QObject *parent)
    : QObject(parent)
{
}

void CustomDropDelegate::setItem(const QVariant &item)
{
    m_item = unwrapped(item);
    Q_EMIT itemChanged();
}

void CustomDropDelegate::setItems(const QVariantList &items)
{
    m_items = items;
    Q_EMIT itemsChanged();
    Q_EMIT draggedIndexChanged();
}

void CustomDropDelegate::setDraggedItem(const QVariant &item)
{
    m_draggedItem = unwrapped(item);
    Q_EMIT draggedItemChanged();
    Q_EMIT draggedIndexChanged();
}

void CustomDropDelegate::dropEntered()
{
    const std::optional<QVariant> dragged =
        isNothing(m_draggedItem) ? std::nullopt : std::optional<QVariant>(m_draggedItem);
    QVariantList moved = m_items;
    if (applyDropMove(moved, dragged, m_item))
        Q_EMIT itemsMoved(moved);
}

bool CustomDropDelegate::performDrop()
{
    // The drop is accepted at once; dropFinished is emitted later from the event loop, after the
    // drop handling that called this has returned.
    QMetaObject::invokeMethod(this, &CustomDropDelegate::dropFinished, Qt::QueuedConnection);
    return true;
}

int CustomDropDelegate::indexOf(const QVariant &element) const
{
    const QVariant value = unwrapped(element);
    if (isNothing(value))
        return -1;
    return static_cast<int>(m_items.indexOf(value));
}

} // namespace plumbrook
