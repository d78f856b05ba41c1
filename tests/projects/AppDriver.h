#pragma once

#include "TestSupport.h"

#include "TarnwickApp.h"

#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace plumbrook::test {

/**
 * The app as it ships, driven like a person would: items are found by their accessibility
 * identifiers (object names), tapped at their centre, typed into through the keyboard.
 */
class AppDriver
{
public:
    AppDriver()
    {
        useAppStyle();
        app = std::make_unique<TarnwickApp>();
        EXPECT_TRUE(app->showRootWindow());
        window = qobject_cast<QQuickWindow *>(app->engine().rootObjects().constFirst());
        // PLUMBROOK_WINDOW_SIZE=820x1180 looks at the screens at another size (a tablet's).
        const QStringList size = qEnvironmentVariable("PLUMBROOK_WINDOW_SIZE").split(QLatin1Char('x'));
        if (size.size() == 2)
            window->resize(size[0].toInt(), size[1].toInt());
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        stack = window->findChild<QQuickItem *>(QStringLiteral("navigationStack"));
    }

    ~AppDriver()
    {
        window = nullptr;
        app.reset();
    }

    /** The page on top of the navigation stack, once no transition runs. */
    QQuickItem *currentPage()
    {
        EXPECT_TRUE(waitUntil([this] { return !stack->property("busy").toBool(); }));
        return stack->property("currentItem").value<QQuickItem *>();
    }

    /** Waits until the top page is the one named `name`. */
    QQuickItem *waitForPage(const QString &name)
    {
        QQuickItem *page = nullptr;
        const bool shown = waitUntil([&] {
            page = stack->property("currentItem").value<QQuickItem *>();
            return page && page->objectName() == name && !stack->property("busy").toBool();
        });
        EXPECT_TRUE(shown) << "page " << name.toStdString() << " not shown; top is "
                           << (page ? page->objectName().toStdString() : "none");
        return shown ? page : nullptr;
    }

    /** The first visible item named `name` under `root` (the whole window when null). */
    QQuickItem *find(const QString &name, QQuickItem *root = nullptr)
    {
        const auto items = itemsUnder(root ? root : window->contentItem());
        for (QQuickItem *item : items) {
            if (item->objectName() == name && item->isVisible())
                return item;
        }
        return nullptr;
    }

    QQuickItem *waitForItem(const QString &name, QQuickItem *root = nullptr)
    {
        QQuickItem *item = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (item = find(name, root)) != nullptr; })) << name.toStdString();
        return item;
    }

    /** Every visible item named `name` under `root`, top to bottom. */
    QList<QQuickItem *> findAll(const QString &name, QQuickItem *root)
    {
        QList<QQuickItem *> visible;
        const auto items = itemsUnder(root);
        for (QQuickItem *item : items) {
            if (item->objectName() == name && item->isVisible())
                visible.append(item);
        }
        std::sort(visible.begin(), visible.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return visible;
    }

    /** The texts of the visible items named `name`, top to bottom. */
    QStringList texts(const QString &name, QQuickItem *root)
    {
        QStringList list;
        for (QQuickItem *item : findAll(name, root))
            list.append(item->property("text").toString());
        return list;
    }

    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void tap(QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(item));
    }

    /** Focuses the text input inside `field` and types `text`. */
    void type(QQuickItem *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        QQuickItem *input = field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit")
                                ? field
                                : textInputIn(field);
        ASSERT_NE(input, nullptr);
        input->forceActiveFocus();
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    QVariant evaluate(QQuickItem *scope, const QString &expression)
    {
        QQmlExpression qml(qmlContext(scope), scope, expression);
        const QVariant value = qml.evaluate();
        EXPECT_FALSE(qml.hasError()) << qml.error().toString().toStdString();
        return value;
    }

    std::unique_ptr<TarnwickApp> app;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;

private:
    static QQuickItem *textInputIn(QQuickItem *root)
    {
        const auto items = itemsUnder(root);
        for (QQuickItem *item : items) {
            if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
                return item;
        }
        return nullptr;
    }
};

} // namespace plumbrook::test
