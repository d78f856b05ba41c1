#pragma once

#include <QList>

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
 * The reorder rule of the issue rows' drop delegate: a drag entering a row moves the dragged
 * element to the place of the row's element `item`. Elements are matched by equality, first match first. No move when nothing is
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

} // namespace plumbrook
