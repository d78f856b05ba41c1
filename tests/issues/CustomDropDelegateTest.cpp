/*
 * Checks dropMove and applyDropMove, which work out and then carry out the move of a dragged
 * string element into the row it enters. Each table case gives the list before the drop, the
 * dragged and entered elements, the expected DropMove (from index, to index) or none, and the list
 * afterwards. The test checks what dropMove returns, that applyDropMove returns true exactly when
 * a move exists, and the list applyDropMove leaves. A second test chains three moves on one list.
 */
#include "issues/CustomDropDelegate.h"

#include <QString>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// Makes one single-letter QString per character, so "ABCD" gives four items and an empty text
// gives an empty list.
QList<QString> letters(const char *text)
{
    QList<QString> list;
    for (const char *c = text; *c; ++c)
        list << QString(QLatin1Char(*c));
    return list;
}

TEST(CustomDropMove, TheDraggedElementTakesThePlaceOfTheRowItEnters)
{
    // First case traced: A sits at 0 and C at 2, so the move is {0, 2}; taking A out and putting
    // it in at 2 gives BCAD.
    const struct {
        const char *before;
        std::optional<char> dragged;
        char entered;
        const char *after;
        std::optional<DropMove> move;
    } cases[] = {
        {"ABCD", 'A', 'C', "BCAD", DropMove{0, 2}},
        {"ABCD", 'D', 'B', "ADBC", DropMove{3, 1}},
        {"ABCD", 'B', 'C', "ACBD", DropMove{1, 2}},
        {"ABCD", 'C', 'A', "CABD", DropMove{2, 0}},
        {"ABCD", 'B', 'B', "ABCD", std::nullopt},    // over its own row
        {"ABCD", std::nullopt, 'C', "ABCD", std::nullopt}, // nothing dragged
        {"ABCD", 'X', 'C', "ABCD", std::nullopt},    // the dragged element left the list
        {"ABCD", 'A', 'X', "ABCD", std::nullopt},    // the row's element left the list
        {"ABAC", 'A', 'C', "BACA", DropMove{0, 3}},  // equal elements: the first one moves
        {"ABAC", 'A', 'A', "ABAC", std::nullopt},    // an equal element's row is its own
    };
    for (const auto &c : cases) {
        QList<QString> items = letters(c.before);
        const std::optional<QString> dragged =
            c.dragged ? std::optional<QString>(QString(QLatin1Char(*c.dragged))) : std::nullopt;
        const QString entered(QLatin1Char(c.entered));
        EXPECT_EQ(dropMove(items, dragged, entered), c.move) << c.before << " over " << c.entered;
        EXPECT_EQ(applyDropMove(items, dragged, entered), c.move.has_value());
        EXPECT_EQ(items, letters(c.after)) << c.before << " over " << c.entered;
    }
}

TEST(CustomDropMove, ADragAcrossSeveralRowsMovesStepByStep)
{
    // items is changed in place, so each call starts from the previous result and A moves one row
    // per entered row.
    QList<QString> items = letters("ABCD");
    const std::optional<QString> dragged = QStringLiteral("A");
    applyDropMove(items, dragged, QStringLiteral("B"));
    EXPECT_EQ(items, letters("BACD"));
    applyDropMove(items, dragged, QStringLiteral("C"));
    EXPECT_EQ(items, letters("BCAD"));
    applyDropMove(items, dragged, QStringLiteral("D"));
    EXPECT_EQ(items, letters("BCDA"));
}

} // namespace
} // namespace plumbrook
