#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace plumbrook {

/** A move of one element within a list: it leaves index `from` and ends at index `to`. */
struct DropMove
{
    qsizetype from = 0;
    qsizetype to = 0;

    friend bool operator==(const DropMove &, const DropMove &) = default;
};

/**
 * The reorder rule of a drag entering a row: the dragged element takes the place of the row's
 * element `item`. Elements are matched by equality, first match first. No move when nothing is
 * dragged, when the drag is over its own row, or when either element is not in the list (the
 * list may have been replaced during the drag).
 */
template <typename T>
std::optional<DropMove> dropMove(const QList<T> &items, const std::optional<T> &dragged, const T &item)
{
    if (!dragged || *dragged == item)
        return std::nullopt;
    const qsizetype from = items.indexOf(*dragged);
    const qsizetype to = items.indexOf(item);
    if (from < 0 || to < 0)
        return std::nullopt;
    return DropMove{from, to};
}

/** Applies the rule to `items`; true when the list changed. */
template <typename T>
bool applyDropMove(QList<T> &items, const std::optional<T> &dragged, const T &item)
{
    const std::optional<DropMove> move = dropMove(items, dragged, item);
    if (!move)
        return false;
    items.move(move->from, move->to);
    return true;
}

/**
 * The drop delegate of one row of a list reordered by dragging, for QML. It knows the row's
 * element (`item`), the list (`items`) and the element being dragged (`draggedItem`, undefined or
 * null while nothing is dragged). Entering the row asks the owner to store the list with the
 * dragged element moved there (itemsMoved); a drop is accepted at once and dropFinished() follows
 * on a later turn of the event loop. It never changes `items` or `draggedItem` itself: the owner
 * does, through its bindings. Elements compare as values (records compare field by field).
 */
class CustomDropDelegate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QVariant draggedItem READ draggedItem WRITE setDraggedItem NOTIFY draggedItemChanged)
    /** Where the dragged element stands in `items`; -1 when nothing is dragged or it is not there. */
    Q_PROPERTY(int draggedIndex READ draggedIndex NOTIFY draggedIndexChanged)

public:
    explicit CustomDropDelegate(QObject *parent = nullptr);

    const QVariant &item() const { return m_item; }
    void setItem(const QVariant &item);
    const QVariantList &items() const { return m_items; }
    void setItems(const QVariantList &items);
    const QVariant &draggedItem() const { return m_draggedItem; }
    void setDraggedItem(const QVariant &item);
    int draggedIndex() const { return indexOf(m_draggedItem); }

    /** A drag entered the row: emits itemsMoved(newItems) when the dragged element moves. */
    Q_INVOKABLE void dropEntered();
    /** The drag was dropped on the row: accepted; dropFinished() follows on a later turn. */
    Q_INVOKABLE bool performDrop();

    /** Index of the first element of `items` equal to `element`; -1 when there is none. */
    Q_INVOKABLE int indexOf(const QVariant &element) const;

Q_SIGNALS:
    void itemChanged();
    void itemsChanged();
    void draggedItemChanged();
    void draggedIndexChanged();
    /** The list as it should now stand; the owner stores it. */
    void itemsMoved(const QVariantList &items);
    void dropFinished();

private:
    QVariant m_item;
    QVariantList m_items;
    QVariant m_draggedItem;
};

} // namespace plumbrook
