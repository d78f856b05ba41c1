#include "QmlScene.h"

#include "foundation/records/IssueListItemModel.h"
#include "issues/CustomDropDelegate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

QList<QString> letters(const char *text)
{
    QList<QString> list;
    for (const char *c = text; *c; ++c)
        list << QString(QLatin1Char(*c));
    return list;
}

TEST(CustomDropMove, TheDraggedElementTakesThePlaceOfTheRowItEnters)
{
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
    QList<QString> items = letters("ABCD");
    const std::optional<QString> dragged = QStringLiteral("A");
    applyDropMove(items, dragged, QStringLiteral("B"));
    EXPECT_EQ(items, letters("BACD"));
    applyDropMove(items, dragged, QStringLiteral("C"));
    EXPECT_EQ(items, letters("BCAD"));
    applyDropMove(items, dragged, QStringLiteral("D"));
    EXPECT_EQ(items, letters("BCDA"));
}

IssueListItemModel issue(const QString &id, const QString &title)
{
    IssueListItemModel record;
    record.id = id;
    record.title = title;
    return record;
}

QVariantList records(const QList<IssueListItemModel> &issues)
{
    QVariantList list;
    for (const IssueListItemModel &record : issues)
        list << QVariant::fromValue(record);
    return list;
}

QStringList ids(const QVariant &list)
{
    QStringList result;
    const QVariantList variants = list.value<QJSValue>().isArray() ? list.value<QJSValue>().toVariant().toList()
                                                                   : list.toList();
    for (const QVariant &element : variants)
        result << element.value<IssueListItemModel>().idText();
    return result;
}

TEST(CustomDropDelegateObject, MovesRecordsByValueAndAcceptsADropOnALaterTurn)
{
    const QList<IssueListItemModel> issues{issue(QStringLiteral("a"), QStringLiteral("One")),
                                           issue(QStringLiteral("b"), QStringLiteral("Two")),
                                           issue(QStringLiteral("c"), QStringLiteral("Three"))};
    CustomDropDelegate delegate;
    QSignalSpy moved(&delegate, &CustomDropDelegate::itemsMoved);
    QSignalSpy finished(&delegate, &CustomDropDelegate::dropFinished);
    delegate.setItems(records(issues));
    delegate.setItem(QVariant::fromValue(issues[0]));

    delegate.dropEntered(); // nothing dragged yet
    EXPECT_EQ(moved.count(), 0);

    // A copy equal field by field counts as the same element.
    delegate.setDraggedItem(QVariant::fromValue(issue(QStringLiteral("c"), QStringLiteral("Three"))));
    EXPECT_EQ(delegate.draggedIndex(), 2);
    delegate.dropEntered();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(ids(moved.constFirst().constFirst()), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ids(delegate.items()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}))
        << "the owner stores the list";

    EXPECT_TRUE(delegate.performDrop());
    EXPECT_EQ(finished.count(), 0) << "the completion runs after the drop call has returned";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(delegate.draggedItem().value<IssueListItemModel>().idText(), QStringLiteral("c"));
}

// A list reordered by press-and-hold and drag, its rows the issue rows, its owner keeping the list.
constexpr const char *listQml = R"(
import QtQuick
import Plumbrook.Issues

Item {
    id: screen
    property var issues: []
    property int drops: 0
    property string tapped: ""
    readonly property var dragged: list.draggedItem

    ReorderableColumn {
        id: list
        objectName: "list"
        width: screen.width - 60
        holdInterval: 100
        items: screen.issues
        delegate: Component {
            IssueListItemView {
                required property var modelData
                width: list.width
                issue: modelData
            }
        }
        onItemsMoved: (items) => screen.issues = items
        onDropFinished: screen.drops += 1
        onRowTapped: (item) => screen.tapped = item.id
    }
}
)";

class ReorderableRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<IssueListItemModel> issues;
        for (const char *id : {"a", "b", "c", "d"})
            issues << issue(QString::fromLatin1(id), QStringLiteral("Issue ") + QString::fromLatin1(id).toUpper());
        ASSERT_NE(scene.load(listQml, {{QStringLiteral("issues"), records(issues)}}), nullptr);
        list = scene.find(QStringLiteral("list"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 4 && list->height() > 4 * 70; }));
        rowHeight = list->height() / 4;
    }

    QStringList order() const { return ids(scene.root->property("issues")); }
    QPoint rowCentre(double row, double dx = 0) const
    {
        return list->mapToScene(QPointF(list->width() / 2 + dx, rowHeight * (row + 0.5))).toPoint();
    }
    // Presses on a row until the drag starts.
    void lift(int row)
    {
        scene.press(rowCentre(row));
        ASSERT_TRUE(waitUntil([&] { return list->property("dragging").toBool(); }, 2s));
    }
    // Moves the finger in small steps, as a hand does.
    void dragTo(double fromRow, double toRow)
    {
        const int steps = 12;
        for (int step = 1; step <= steps; ++step) {
            scene.move(rowCentre(fromRow + (toRow - fromRow) * step / steps));
            QTest::qWait(5);
        }
    }
    bool draggedCleared() const
    {
        const QVariant dragged = scene.root->property("dragged");
        return !dragged.isValid() || dragged.isNull();
    }

    test::QmlScene scene;
    QQuickItem *list = nullptr;
    double rowHeight = 0;
};

TEST_F(ReorderableRows, DraggingOverRowsReordersLiveAndTheDropStoresOnce)
{
    lift(0);
    dragTo(0, 2);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_TRUE(scene.find(QStringLiteral("reorder_dragged_row"))->isVisible());
    test::saveScreenshot(&scene.window, QStringLiteral("reorder-dragging"));
    EXPECT_EQ(scene.root->property("drops").toInt(), 0) << "nothing is stored before the drop";

    scene.release(rowCentre(2));
    ASSERT_TRUE(waitUntil([&] { return scene.root->property("drops").toInt() == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(scene.root->property("drops").toInt(), 1);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_TRUE(draggedCleared());
    EXPECT_FALSE(scene.find(QStringLiteral("reorder_dragged_row"))->isVisible());
    EXPECT_EQ(scene.root->property("tapped").toString(), QString());
}

TEST_F(ReorderableRows, ADragBackOverTheRowsItPassedPutsThemBack)
{
    lift(0);
    dragTo(0, 3);
    ASSERT_EQ(order(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("a")}));
    dragTo(3, 0);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    scene.release(rowCentre(0));
    ASSERT_TRUE(waitUntil([&] { return scene.root->property("drops").toInt() == 1; }));
}

TEST_F(ReorderableRows, ADragThatEndsOutsideEveryRowKeepsAndStoresTheOrderShown)
{
    lift(3);
    dragTo(3, 1);
    ASSERT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c")}));
    // Sideways off the list, then let go.
    const double offTheList = list->width() / 2 + 30;
    for (int step = 1; step <= 6; ++step) {
        scene.move(rowCentre(1, offTheList * step / 6));
        QTest::qWait(5);
    }
    scene.release(rowCentre(1, offTheList));
    ASSERT_TRUE(waitUntil([&] { return scene.root->property("drops").toInt() == 1; }));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(draggedCleared());
}

TEST_F(ReorderableRows, ACancelledDragPutsTheOrderBackAndStoresNothing)
{
    lift(0);
    dragTo(0, 3);
    ASSERT_EQ(order(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("a")}));
    scene.find(QStringLiteral("reorder_area"))->ungrabMouse();
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_TRUE(draggedCleared());
    QTest::qWait(20);
    EXPECT_EQ(scene.root->property("drops").toInt(), 0);
}

TEST_F(ReorderableRows, ATapOpensTheRowAndMovesNothing)
{
    scene.click(rowCentre(1));
    EXPECT_EQ(scene.root->property("tapped").toString(), QStringLiteral("b"));
    QTest::qWait(20);
    EXPECT_EQ(scene.root->property("drops").toInt(), 0);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

} // namespace
} // namespace plumbrook
