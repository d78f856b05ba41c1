/*
 * Checks that the speech-to-text flag attached to QML items comes from the nearest ancestor that
 * sets it, is false when nobody sets it, and follows an item when it is reparented under another
 * item or a window. Two QML snippets build small trees whose leaves bind a `dictation` property to
 * the attached value. The fixture creates them on one engine, fetches the attached key object of
 * any node to set or reset it, and reads the leaves' `dictation` back. Resetting a node's key
 * makes it inherit again rather than forcing false.
 */
#include "issues/SpeechToTextEnabledKey.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

// Links the statically built QML plugin in, so the snippets' import of the issues module resolves.
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)

namespace plumbrook {
namespace {

// A voice field reads the flag the way `dictation` does here.
constexpr const char *treeQml = R"(
import QtQuick
import Plumbrook.Issues

Item {
    property Item plain: plain
    property Item inOffBranch: inOffBranch
    property Item offBranch: offBranch
    Item {
        Item { id: plain; readonly property bool dictation: SpeechToTextEnabledKey.value }
    }
    Item {
        id: offBranch
        SpeechToTextEnabledKey.value: false
        Item { id: inOffBranch; readonly property bool dictation: SpeechToTextEnabledKey.value }
    }
}
)";

// A separate tree with one reading field two levels deep, created away from the first tree so that
// reparenting can be tested.
constexpr const char *pageQml = R"(
import QtQuick
import Plumbrook.Issues

Item {
    property Item field: field
    Item { Item { id: field; readonly property bool dictation: SpeechToTextEnabledKey.value } }
}
)";

class SpeechToTextEnabled : public ::testing::Test
{
protected:
    // Builds an item from QML text on the fixture's engine. A failed build records a non-fatal
    // failure carrying the component's errors and returns null, so callers still ASSERT on the
    // result. The local file URL only gives the component a base URL; no file is read.
    std::unique_ptr<QQuickItem> create(const char *qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl::fromLocalFile(QStringLiteral("Tree.qml")));
        // Ownership passes to the caller, so each created root is destroyed at the end of the test
        // body, before the fixture's engine.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        return item;
    }

    // qmlAttachedPropertiesObject creates the attached object when it is absent, so a value can be
    // set on a node that QML never touched, such as the window.
    static SpeechToTextEnabledKey *key(QObject *object)
    {
        return qobject_cast<SpeechToTextEnabledKey *>(qmlAttachedPropertiesObject<SpeechToTextEnabledKey>(object));
    }

    // Unwraps the item stored in one of a root's `Item` properties and reads its bound `dictation`
    // boolean.
    static bool dictation(const QVariant &item) { return item.value<QQuickItem *>()->property("dictation").toBool(); }

    // The one engine that every component in a test is created on; items made by create() use it
    // while they live.
    QQmlEngine engine;
};

// The lookup order: nothing set gives false; a root set to true reaches the plain leaf but not the
// leaf under the branch set to false; resetting that branch lets its leaf inherit the root's true;
// resetting the root brings both leaves back to the false default.
TEST_F(SpeechToTextEnabled, FollowsTheNearestSettingAboveAndIsFalseWhenNobodySetsIt)
{
    const auto root = create(treeQml);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(dictation(root->property("plain")));

    key(root.get())->setValue(true);
    EXPECT_TRUE(dictation(root->property("plain")));
    EXPECT_FALSE(dictation(root->property("inOffBranch"))); // a branch that switched it off keeps it off

    key(root->property("offBranch").value<QObject *>())->resetValue();
    EXPECT_TRUE(dictation(root->property("inOffBranch")));

    key(root.get())->resetValue();
    EXPECT_FALSE(dictation(root->property("plain")));
    EXPECT_FALSE(dictation(root->property("inOffBranch")));
}

TEST_F(SpeechToTextEnabled, PageMovedUnderTheWindowReadsTheWindowsSetting)
{
    const auto root = create(treeQml); // first: it registers the module's types
    ASSERT_NE(root, nullptr);
    // The window itself holds the key, and the tree reads true only after it is parented under the
    // window's contentItem.
    QQuickWindow window;
    key(&window)->setValue(true);
    root->setParentItem(window.contentItem());
    EXPECT_TRUE(dictation(root->property("plain")));

    // A page made away from the tree, then pushed into it, like a navigation stack does.
    const auto page = create(pageQml);
    ASSERT_NE(page, nullptr);
    // With no parent, the page reads the default false.
    EXPECT_FALSE(dictation(page->property("field")));
    // The field re-reads the nearest setting on each move: false under the off branch, true under
    // root (the window's value through root), and false again once the page is detached.
    page->setParentItem(root->property("offBranch").value<QQuickItem *>());
    EXPECT_FALSE(dictation(page->property("field")));
    page->setParentItem(root.get());
    EXPECT_TRUE(dictation(page->property("field")));
    page->setParentItem(nullptr);
    EXPECT_FALSE(dictation(page->property("field")));
}

} // namespace
} // namespace plumbrook
