#include "TarnwickApp.h"

#include "AppAssembly.h"
#include "WindowPlacement.h"

#include "backup/RestoreSwap.h"
#include "foundation/Logging.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/wiring/AppContainer.h"
#include "photos/ImageThumbGeneratorWorker.h"
#include "platform/instance/QuitSignals.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QStorageInfo>
#include <QThreadPool>

namespace plumbrook {

namespace {

void prepareState()
{
    // Before anything resolves from the container.
    assembleAppContainer();
    if (!AppPaths::ensureCreated())
        qCWarning(lcApp) << "Could not create the state folders under" << AppPaths::root();
    // A restore that a crash interrupted is undone or finished before the store opens and
    // before the window reads the settings.
    RestoreSwap::resolvePending(BackupLocations::app());
}

} // namespace

TarnwickApp::TarnwickApp(Content content)
    : m_content(content)
    , m_delegate(m_analytics)
{
    prepareState();
    // With the screens after the first frame, the store is opened and checked once that frame is
    // out: the check reads the whole file, and the launch view needs none of it. The first frame
    // in 0.83-0.87x the time, the rows in 0.98-1.07x (coldstart_bench --against, 2 cores).
    if (content == Content::Immediate)
        openStore();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral(":/"));
}

bool TarnwickApp::openStore()
{
    m_persistenceController = &PersistenceController::shared();
    m_cleanupWorker = AppContainer::shared().resourceCleanupWorker();
    // A store that cannot be used stops the launch here, before anything runs over it.
    if (const std::optional<QString> unresolved = m_persistenceController->waitUntilReady()) {
        m_startupFailure = startupFailureText(*unresolved, QStorageInfo(AppPaths::rootLocation()).bytesAvailable(),
                                              m_persistenceController->refusedAsReadOnly());
        return false;
    }
    qCInfo(lcApp).noquote() << "State in" << AppPaths::root();
    m_delegate.applicationDidFinishLaunching();
    // The thumbnail worker observes annotation saves from the first screen on.
    ImageThumbGeneratorWorker::shared();
    qCDebug(lcApp).noquote() << "Thumb Generator Initialized";
    adoptKeptChanges();
    return true;
}

void TarnwickApp::adoptKeptChanges()
{
    // Before any screen reads an issue: it shows the kept texts, newer than the store's. The
    // file is small, and usually missing.
    AppContainer &container = AppContainer::shared();
    const KeptChanges::Contents kept = container.keptChanges()->load();
    if (!kept.issues.isEmpty())
        container.pendingIssueSaves()->adoptKept(kept.issues);
    if (!kept.thumbnails.isEmpty())
        ImageThumbGeneratorWorker::shared().adoptKeptRows(kept.thumbnails);
}

QString TarnwickApp::startupFailureText(const QString &unresolved, qint64 bytesFree, bool readOnly)
{
    // Below this the store cannot even make its shared-memory file.
    constexpr qint64 nearlyFull = 1024 * 1024;
    QString advice;
    if (readOnly) {
        advice = QStringLiteral("Plumbrook's data is read-only, so Plumbrook could not keep any change in it; it was left as "
                                "it was. Make the folder and its files writable, or copy them to a disk that is, then start "
                                "Plumbrook again.");
    } else if (bytesFree >= 0 && bytesFree < nearlyFull) {
        advice = QStringLiteral("The disk that holds Plumbrook's data is full (%1 KB free). Free some space, then "
                                "start Plumbrook again. Your data was left as it was.")
                     .arg(bytesFree / 1024);
    } else {
        advice = QStringLiteral("Plumbrook's data could not be opened, and was left as it was.");
    }
    return unresolved + QStringLiteral("\n\n") + advice;
}

TarnwickApp::~TarnwickApp()
{
    // As the user left the window, closed or not; a launch that could not start leaves the state alone.
    if (m_placement && !m_startupFailure)
        m_placement->keep();
    m_placement.reset();
    m_engine.reset();
    if (m_persistenceController && !m_startupFailure) {
        try {
            // A thumbnail still being made records its row, or keeps it for the next launch.
            ImageThumbGeneratorWorker::shared().waitForDone();
            // An issue change a busy or full store could not take yet gets its last chance here;
            // what it still cannot take stays kept on disk.
            if (const int left = AppContainer::shared().pendingIssueSaves()->storeBeforeQuit(); left > 0) {
                const bool onDisk = AppContainer::shared().keptChanges()->isOnDisk();
                qCWarning(lcApp).noquote() << QStringLiteral("Issue changes not stored at quit: %1, %2").arg(left).arg(
                    onDisk ? QStringLiteral("kept for the next launch") : QStringLiteral("which could not be kept"));
            }
        } catch (...) {
            // The destructor must not throw: the store still closes below.
            qCCritical(lcApp) << "The last store of kept changes failed";
        }
    }
    QThreadPool::globalInstance()->waitForDone();
    if (m_persistenceController)
        m_persistenceController->shutdown();
}

bool TarnwickApp::showRootWindow()
{
    const bool afterFirstFrame = m_content == Content::AfterFirstFrame;
    // The window opens as it was left at the last launch.
    KeyValueStore &preferences = KeyValueStore::standard();
    const std::optional<WindowPlacement::Kept> kept = WindowPlacement::load(preferences);
    QVariantMap properties = WindowPlacement::initialProperties(kept);
    properties.insert(QStringLiteral("contentAfterFirstFrame"), afterFirstFrame);
    m_engine->setInitialProperties(properties);
    m_engine->load(QUrl(QLatin1String(rootWindowUrl)));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    if (auto *window = qobject_cast<QQuickWindow *>(roots.constFirst()))
        m_placement = std::make_unique<WindowPlacement>(window, preferences, kept);
    if (auto *window = qobject_cast<QQuickWindow *>(roots.constFirst()); window && afterFirstFrame) {
        // The frame may be swapped on the render thread; the store is opened and the screens are
        // made on this one.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, window] {
            // The store opens and checks its file on its own thread while the screens are made
            // here; what the screens ask of it runs after the check, and is refused if it fails.
            // The rows in 0.89x the time (coldstart_bench --against, 2 cores).
            PersistenceController::shared();
            QMetaObject::invokeMethod(window, "loadContent");
            if (!openStore()) {
                window->hide();
                if (m_startupFailureHandler)
                    m_startupFailureHandler(*m_startupFailure);
                QCoreApplication::exit(1);
                return;
            }
            // As a window that failed to load: the QML errors are in the log already.
            if (!window->property("contentLoaded").toBool()) {
                qCCritical(lcApp) << "The screens could not be loaded";
                QCoreApplication::exit(1);
            }
        }, static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return true;
}

void TarnwickApp::raiseWindow()
{
    const auto roots = m_engine->rootObjects();
    for (QObject *root : roots) {
        if (auto *window = qobject_cast<QQuickWindow *>(root)) {
            // Not show(): it shows a window in the platform's default state, so a maximized or
            // full-screen one would turn normal. A window minimized from one of those still
            // carries it (window managers keep it), and gets it back as it is restored.
            const Qt::WindowStates states = window->windowStates();
            qCInfo(lcApp) << "Another copy of the app asked for this window, which is" << states;
            if (states & Qt::WindowMinimized)
                window->setWindowStates(states & ~Qt::WindowMinimized);
            if (!window->isVisible())
                window->setVisible(true);
            window->raise();
            window->requestActivate();
        }
    }
}

void TarnwickApp::closeRootWindow()
{
    bool closing = false;
    const auto roots = m_engine->rootObjects();
    for (QObject *root : roots) {
        if (auto *window = qobject_cast<QQuickWindow *>(root)) {
            window->close();
            closing = true;
        }
    }
    if (!closing)
        QCoreApplication::quit();
}

void TarnwickApp::quitOn(QuitSignals &quitSignals)
{
    // Through the engine: the connection goes with it, first thing when this app object goes.
    QObject::connect(&quitSignals, &QuitSignals::received, m_engine.get(), [this](int signal) {
        qCInfo(lcApp).noquote() << "Quitting on signal" << signal;
        closeRootWindow();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &quitSignals, &QuitSignals::restore);
}

} // namespace plumbrook
