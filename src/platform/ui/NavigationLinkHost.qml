import QtQuick
import QtQuick.Controls
import Plumbrook.Ui

// Performs the stack operations that a NavigationLinkState asks for, on the
// StackView that holds `anchor` (or on `stackView` when it is set).
Item {
    id: root

    required property NavigationLinkState linkState
    required property Item anchor
    // A Component, or the URL of the page's file: a file is compiled when first pushed, so what
    // it uses is not loaded before.
    property var destination: null
    // Set on the destination's root when it is pushed, besides `value`.
    property var pageProperties: ({})
    property StackView stackView: null
    // Whether the destination's root receives the value as its `value` property.
    property bool passValue: true

    property StackView _stack: null
    property bool _ready: false

    visible: false
    width: 0
    height: 0

    function _findStack() {
        if (stackView)
            return stackView
        for (let item = anchor; item; item = item.parent) {
            const view = item.StackView.view
            if (view)
                return view
        }
        return null
    }

    function _indexOf(page) {
        if (!_stack || !page)
            return -1
        for (let i = 0; i < _stack.depth; ++i) {
            if (_stack.get(i, StackView.DontLoad) === page)
                return i
        }
        return -1
    }

    function _properties(value) {
        const properties = Object.assign({}, pageProperties)
        if (passValue)
            properties.value = value
        return properties
    }

    function _push(value) {
        if (!_ready)
            return
        _stack = _findStack()
        if (!_stack || !destination) {
            console.warn("Navigation link needs a StackView and a destination; nothing pushed")
            linkState.abandon()
            return
        }
        const page = _stack.push(destination, _properties(value))
        if (page)
            linkState.attachPage(page)
        else
            linkState.abandon()
    }

    function _replace(page, value) {
        if (_indexOf(page) < 0) {
            _push(value)
            return
        }
        const fresh = _stack.replace(page, destination, _properties(value), StackView.Immediate)
        if (fresh)
            linkState.attachPage(fresh)
        else
            linkState.abandon()
    }

    function _pop(page) {
        const index = _indexOf(page)
        if (index <= 0)
            return
        if (index === _stack.depth - 1)
            _stack.pop()
        else
            _stack.pop(_stack.get(index - 1, StackView.DontLoad))
    }

    Connections {
        target: root.linkState
        function onPushRequested(value) { root._push(value) }
        function onReplaceRequested(page, value) { root._replace(page, value) }
        function onPopRequested(page) { root._pop(page) }
    }

    Connections {
        target: root._stack
        function onDepthChanged() {
            const page = root.linkState.page
            if (page && root._indexOf(page) < 0)
                root.linkState.pageLeft(page)
        }
    }

    Component.onCompleted: {
        _ready = true
        if (linkState.active && !linkState.page)
            _push(linkState.value)
    }
}
