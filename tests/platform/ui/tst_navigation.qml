import QtQuick
import QtQuick.Controls
import QtTest
import Plumbrook.Ui

Item {
    id: top
    width: 390
    height: 600

    Component {
        id: detailPage
        Page {
            property var value
            header: NavigationBar { title: "Detail" }
        }
    }

    Component {
        id: plainPage
        Page {
            header: NavigationBar { title: "Plain" }
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            id: rootPage
            property int itemDismissals: 0
            property int activeDismissals: 0

            header: NavigationBar {
                id: rootBar
                title: "Root"
            }

            CustomNavigationLink {
                id: itemLink
                destination: detailPage
                onDismiss: rootPage.itemDismissals++
            }

            ActiveNavigationLink {
                id: activeLink
                destination: plainPage
                onDismiss: rootPage.activeDismissals++
            }
        }
    }

    TestCase {
        name: "Navigation"
        when: windowShown

        function settle() {
            tryCompare(stack, "busy", false)
        }

        function init() {
            failOnWarning(/.*/)
            itemLink.value = undefined
            activeLink.isActive = false
            stack.pop(null, StackView.Immediate)
            settle()
            rootPage.itemDismissals = 0
            rootPage.activeDismissals = 0
        }

        function test_item_absentPushesNothing_setPushes_backClearsOnce() {
            compare(stack.depth, 1)
            compare(itemLink.page, null)

            itemLink.value = "issue-1"
            compare(stack.depth, 2)
            compare(stack.currentItem.value, "issue-1")
            compare(itemLink.page, stack.currentItem)
            compare(rootPage.itemDismissals, 0)

            stack.pop()
            compare(itemLink.value, undefined)
            compare(rootPage.itemDismissals, 1)
            settle()
            compare(stack.depth, 1)
            compare(rootPage.itemDismissals, 1)
        }

        function test_item_backButtonIsGenericAndReturnsOnce() {
            itemLink.value = "issue-2"
            settle()
            const back = findChild(stack.currentItem, "navigation_back_button")
            verify(back)
            verify(back.visible)
            compare(back.text, "")
            mouseClick(back)
            compare(itemLink.value, undefined)
            compare(rootPage.itemDismissals, 1)
            settle()
            compare(stack.depth, 1)
            compare(rootPage.itemDismissals, 1)
        }

        function test_item_clearingInCodePopsOnce_data() {
            return [
                { tag: "undefined", absent: undefined },
                { tag: "null", absent: null },
            ]
        }

        function test_item_clearingInCodePopsOnce(data) {
            itemLink.value = "issue-3"
            settle()
            itemLink.value = data.absent
            compare(stack.depth, 1)
            compare(rootPage.itemDismissals, 1)
            settle()
            compare(rootPage.itemDismissals, 1)
            compare(itemLink.page, null)
        }

        function test_item_replacingKeepsOnePageAndRunsNothing() {
            itemLink.value = "a"
            settle()
            const first = stack.currentItem
            itemLink.value = "b"
            compare(stack.depth, 2)
            compare(stack.currentItem.value, "b")
            verify(stack.currentItem !== first)
            compare(rootPage.itemDismissals, 0)

            const second = stack.currentItem
            itemLink.value = "b"
            compare(stack.currentItem, second)

            stack.pop()
            compare(rootPage.itemDismissals, 1)
        }

        function test_item_valueTypesCompareByValue() {
            itemLink.value = Qt.point(1, 2)
            settle()
            const first = stack.currentItem
            itemLink.value = Qt.point(1, 2)
            compare(stack.currentItem, first)
            itemLink.value = Qt.point(3, 4)
            verify(stack.currentItem !== first)
            compare(stack.depth, 2)
            compare(rootPage.itemDismissals, 0)
        }

        function test_item_clearingPopsPagesPushedAboveToo() {
            itemLink.value = "issue-4"
            settle()
            stack.push(plainPage)
            settle()
            compare(stack.depth, 3)
            itemLink.value = undefined
            compare(stack.depth, 1)
            compare(rootPage.itemDismissals, 1)
        }

        function test_item_stackClearedReturnsOnce() {
            itemLink.value = "issue-5"
            settle()
            stack.clear(StackView.Immediate)
            compare(itemLink.value, undefined)
            compare(rootPage.itemDismissals, 1)
            stack.push(rootPage, {}, StackView.Immediate)
        }

        function test_active_setTruePushes_backClearsOnce() {
            activeLink.isActive = true
            compare(stack.depth, 2)
            compare(rootPage.activeDismissals, 0)
            settle()
            stack.pop()
            compare(activeLink.isActive, false)
            compare(rootPage.activeDismissals, 1)

            activeLink.isActive = true
            settle()
            activeLink.isActive = false
            compare(stack.depth, 1)
            compare(rootPage.activeDismissals, 2)
        }

        function test_bar_backOnlyAboveTheFirstPage() {
            verify(!rootBar.canGoBack)
            activeLink.isActive = true
            settle()
            const bar = stack.currentItem.header
            verify(bar.canGoBack)
            compare(bar.title, "Plain")
        }
    }
}
