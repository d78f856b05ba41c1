#pragma once

#include "TestSupport.h"

#include "TarnwickApp.h"

#include "foundation/settings/Preference.h"
#include "foundation/wiring/AppContainer.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/paths/AppPaths.h"
#include "photos/ImageThumbGeneratorWorker.h"

#include <QDir>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <utility>

namespace plumbrook::test {

/**
 * The app as it ships, driven like a person would: items are found by their accessibility
 * identifiers (object names), tapped at their centre, typed into through the keyboard.
 *
 * As in the app, a process has one application object (its store closes with it). The first
 * driver makes it; each later one (the next test case of a binary run whole) starts its screens
 * over on a state emptied as a first start finds it, so that cases run alike one by one or all
 * in one process, under a debugger too.
 */
class AppDriver
{
public:
    AppDriver()
    {
        TarnwickApp *&shared = processApp();
        if (!shared) {
            useAppStyle();
            shared = new TarnwickApp;
            ::testing::UnitTest::GetInstance()->listeners().Append(new AppEnd);
            EXPECT_TRUE(shared->showRootWindow());
        }
        app = shared;
        window = qobject_cast<QQuickWindow *>(app->engine().rootObjects().constFirst());
        if (std::exchange(started(), true))
            startOverOnFreshState();
        // PLUMBROOK_WINDOW_SIZE=820x1180 looks at the screens at another size (a tablet's).
        const QStringList size = qEnvironmentVariable("PLUMBROOK_WINDOW_SIZE").split(QLatin1Char('x'));
        window->resize(size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize(390, 844));
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        stack = window->findChild<QQuickItem *>(QStringLiteral("navigationStack"));
        // Each case starts where a person does: on the project list, its first fetch done.
        EXPECT_TRUE(waitUntil([this] {
            const QObject *list = window->findChild<QObject *>(QStringLiteral("projectsPage"));
            const QObject *viewModel = list ? list->property("viewModel").value<QObject *>() : nullptr;
            return viewModel && !viewModel->property("processing").toBool();
        }));
    }

    ~AppDriver() = default;
    AppDriver(const AppDriver &) = delete;
    AppDriver &operator=(const AppDriver &) = delete;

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

    TarnwickApp *app = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;

private:
    static TarnwickApp *&processApp()
    {
        static TarnwickApp *shared = nullptr;
        return shared;
    }

    /** Whether a driver ran in this process before. */
    static bool &started()
    {
        static bool once = false;
        return once;
    }

    /** Ends the process's application object as the tests end, while Qt's application still runs. */
    class AppEnd : public ::testing::EmptyTestEventListener
    {
        void OnTestProgramEnd(const ::testing::UnitTest &) override { delete std::exchange(processApp(), nullptr); }
    };

    /** Unloads the screens, lets their work end, empties the state and loads the screens anew. */
    void startOverOnFreshState()
    {
        QObject *content = window->findChild<QObject *>(QStringLiteral("rootContent"));
        ASSERT_NE(content, nullptr);
        content->setProperty("source", QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ImageThumbGeneratorWorker::shared().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        const std::shared_ptr<ObjectStore> store = AppContainer::shared().coreDataContext();
        await(store->perform([](StoreConnection &connection) {
            Transaction transaction(connection);
            connection.execute("DELETE FROM IssueImageDataModel");
            connection.execute("DELETE FROM IssueListItemDataModel");
            connection.execute("DELETE FROM ProjectListItemDataModel");
            transaction.commit();
        }));
        for (const QString &folder : {AppPaths::documents(), AppPaths::temporary()}) {
            const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QFileInfo &entry : entries)
                ASSERT_TRUE(entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                : QFile::remove(entry.filePath()));
        }
        KeyValueStore &preferences = KeyValueStore::standard();
        const QStringList keys = preferences.keys();
        for (const QString &key : keys)
            preferences.remove(key);
        // Read once per process, so reset by hand.
        Preference::shared().isPDFShared = false;
        QMetaObject::invokeMethod(window, "loadContent");
        ASSERT_TRUE(window->property("contentLoaded").toBool());
    }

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
