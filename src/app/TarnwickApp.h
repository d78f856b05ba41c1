#pragma once

#include "foundation/app/AppDelegate.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/analytics/UsageAnalytics.h"

#include <QQmlApplicationEngine>

#include <functional>
#include <memory>
#include <optional>

namespace plumbrook {

class PersistenceController;
class QuitSignals;
class WindowPlacement;

/**
 * The application object. Made once in main() after the QApplication, it starts the app in
 * order: the state folders, the store, the cleanup worker, the launch handler, then the window
 * with the root view; with Content::AfterFirstFrame, the window's launch view comes before the
 * store. A store that cannot be opened (damaged, too new, read-only, or on a full disk) stops the launch
 * before the launch handler and before any screen: startupFailure() (and the failure handler,
 * after the first frame) then says why, and main() ends the app with it, the store left as it was.
 *
 * On destruction (after the event loop ends) the window's size and state are kept for the next
 * launch (WindowPlacement) and the window goes, then pending work drains (changes the store
 * cannot take stay kept on disk for the next launch) and the store closes.
 */
class TarnwickApp
{
public:
    /** When the store is opened and the screens behind the root window are made. */
    enum class Content {
        /** The store on construction, the screens before showRootWindow() returns. */
        Immediate,
        /** Both once the window's first frame, which shows the launch view, is out. */
        AfterFirstFrame,
    };

    explicit TarnwickApp(Content content = Content::Immediate);
    ~TarnwickApp();
    TarnwickApp(const TarnwickApp &) = delete;
    TarnwickApp &operator=(const TarnwickApp &) = delete;

    /**
     * Why the app cannot start: "Unresolved error …" and what the user can do; none when it can
     * (or, with the screens after the first frame, when the store has not been opened yet).
     */
    const std::optional<QString> &startupFailure() const { return m_startupFailure; }
    /**
     * Told the failure when the store, opened after the first frame, cannot be used; the window
     * is hidden then, and the event loop ends with 1 once it returns.
     */
    void setStartupFailureHandler(std::function<void(const QString &)> handler) { m_startupFailureHandler = std::move(handler); }

    /**
     * The failure text for the `unresolved` error of the store (or of the state folder's lock),
     * with `bytesFree` on the state's disk, and whether the app may not write to its data.
     */
    static QString startupFailureText(const QString &unresolved, qint64 bytesFree, bool readOnly = false);

    /** Loads the root window; false when QML failed to load. */
    bool showRootWindow();
    /**
     * Brings the root window to the front (a later copy of the app asked for it) as it was:
     * maximized, full screen or normal; a minimized one comes back as it was before.
     */
    void raiseWindow();
    /** Quits as Ctrl+Q does: the root window is closed, the root view making sure first that no change is lost. */
    void closeRootWindow();
    /**
     * Quits on the `quitSignals` (installed by the caller) as on Ctrl+Q; a second signal ends the
     * process at once, a dialog up or not. Once the event loop has ended, the quit is under way:
     * their earlier handling is put back, and a further signal ends the process at once.
     */
    void quitOn(QuitSignals &quitSignals);
    QQmlApplicationEngine &engine() { return *m_engine; }

    static constexpr const char *rootWindowUrl = "qrc:/Plumbrook/App/Main.qml";

private:
    /** Opens the store and waits for its check, then starts what runs over it; false when it cannot be used. */
    bool openStore();
    /** Hands what an earlier run kept for a busy or full store to those that store it. */
    void adoptKeptChanges();

    Content m_content;
    PersistenceController *m_persistenceController = nullptr;
    std::shared_ptr<ResourceCleanupWorker> m_cleanupWorker;
    LocalUsageAnalytics m_analytics;
    AppDelegate m_delegate;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    /** The root window's size and state, kept when the app ends. */
    std::unique_ptr<WindowPlacement> m_placement;
    std::optional<QString> m_startupFailure;
    std::function<void(const QString &)> m_startupFailureHandler;
};

} // namespace plumbrook
