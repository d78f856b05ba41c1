#pragma once

#include "foundation/app/AppDelegate.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/analytics/UsageAnalytics.h"

#include <QQmlApplicationEngine>

#include <memory>

namespace plumbrook {

class PersistenceController;

/**
 * The application object. Made once in main() after the QApplication, it starts the app in
 * order: the state folders, the store (a store that cannot be opened stops the process), the
 * cleanup worker, the launch handler, then the window with the root view.
 *
 * On destruction (after the event loop ends) the window goes first, then pending work drains
 * and the store closes.
 */
class TarnwickApp
{
public:
    TarnwickApp();
    ~TarnwickApp();
    TarnwickApp(const TarnwickApp &) = delete;
    TarnwickApp &operator=(const TarnwickApp &) = delete;

    /** When the screens behind the root window are made. */
    enum class Content {
        /** Before showRootWindow() returns. */
        Immediate,
        /** Once the window's first frame, which shows the launch view, is out. */
        AfterFirstFrame,
    };

    /** Loads the root window; false when QML failed to load. */
    bool showRootWindow(Content content = Content::Immediate);
    /** Brings the root window to the front (a later copy of the app asked for it). */
    void raiseWindow();
    QQmlApplicationEngine &engine() { return *m_engine; }

    static constexpr const char *rootWindowUrl = "qrc:/Plumbrook/App/Main.qml";

private:
    PersistenceController &m_persistenceController;
    std::shared_ptr<ResourceCleanupWorker> m_cleanupWorker;
    LocalUsageAnalytics m_analytics;
    AppDelegate m_delegate;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace plumbrook
