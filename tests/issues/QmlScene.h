#pragma once

#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace plumbrook::test {

/**
 * One QML item shown in a window of its own, made with initial properties. Offscreen; pointer
 * input goes through QTest in window coordinates.
 */
class QmlScene
{
public:
    explicit QmlScene(int width = 390, int height = 844)
    {
        static const bool styled = (useAppStyle(), true);
        Q_UNUSED(styled);
        engine.addImportPath(QStringLiteral(":/"));
        window.resize(width, height);
    }

    /** Loads `qml`; null (with a test failure) when it does not load. */
    QQuickItem *load(const QByteArray &qml, const QVariantMap &properties = {})
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/Scene.qml")));
        // Qt 6.4 crashes when a component that is not ready is given initial properties.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            ADD_FAILURE() << "window not exposed";
        return root.get();
    }

    template <typename T = QQuickItem>
    T *find(const QString &objectName) const
    {
        return root ? root->findChild<T *>(objectName) : nullptr;
    }

    /** The centre of `item` in window coordinates. */
    static QPoint centreOf(const QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void press(QPoint at) { QTest::mousePress(&window, Qt::LeftButton, {}, at); }
    void move(QPoint to) { QTest::mouseMove(&window, to); }
    void release(QPoint at) { QTest::mouseRelease(&window, Qt::LeftButton, {}, at); }
    void click(QPoint at) { QTest::mouseClick(&window, Qt::LeftButton, {}, at); }

    // Declared first so that it outlives what it made.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace plumbrook::test
