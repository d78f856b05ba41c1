#pragma once

#include "foundation/app/AppDelegate.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/analytics/UsageAnalytics.h"

#include <QQmlApplicationEngine>

#include <memory>
#include <optional>

namespace plumbrook {

class PersistenceController;

/**
 * The application object. Made once in main() after the QApplication, it starts the app in
 * order: the state folders, the store, the cleanup worker, the launch handler, then the window
 * with the root view. A store that cannot be opened (damaged, too new, or on a full disk) stops
 * the launch before the launch handler: startupFailure() then says why, and main() ends the app
 * with it, the store left as it was.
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

    /** Why the app cannot start: "Unresolved error …" and what the user can do; none when it can. */
    const std::optional<QString> &startupFailure() const { return m_startupFailure; }

    /** The failure text for the store's `unresolved` error, with `bytesFree` on the state's disk. */
    static QString startupFailureText(const QString &unresolved, qint64 bytesFree);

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
    std::optional<QString> m_startupFailure;
};

} // namespace plumbrook
