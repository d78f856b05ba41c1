// Preloaded (LD_PRELOAD) into the program coldstart_bench starts, so that the program itself carries
// no timing code. Prints CLOCK_MONOTONIC times, in nanoseconds, of
//   "application <ns>"   the application object being made (the shared libraries are loaded),
//   "first frame <ns>"   the first frame of the first Qt Quick window, and, with
//                        PLUMBROOK_PROBE_ROWS set,
//   "rows drawn <ns>"    the first frame that drew rows of the project list,
// then quits the program.
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/** A row of the project list that a frame would draw: its title, shown, with text. */
bool showsListRows(QQuickItem *item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    if (item->objectName() == QLatin1String("project_list_item_title") && !item->property("text").toString().isEmpty())
        return true;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (showsListRows(child))
            return true;
    }
    return false;
}

// Frame signals may come from the render thread.
struct Frames
{
    std::atomic<bool> firstDone = false;
    std::atomic<bool> rowsSynced = false;
    std::atomic<bool> rowsDone = false;
};

void finish()
{
    std::fflush(stdout);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void watch(QQuickWindow *window)
{
    const bool waitForRows = qEnvironmentVariableIsSet("PLUMBROOK_PROBE_ROWS");
    auto frames = std::make_shared<Frames>();
    if (waitForRows) {
        // Emitted on the UI thread before the frame's synchronisation: what is shown now is drawn next.
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [window, frames] {
            if (!frames->rowsSynced && showsListRows(window->contentItem()))
                frames->rowsSynced = true;
        });
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames, waitForRows] {
        const qint64 now = monotonicNs();
        if (!frames->firstDone.exchange(true)) {
            std::printf("first frame %lld\n", static_cast<long long>(now));
            if (!waitForRows)
                finish();
        }
        if (waitForRows && frames->rowsSynced && !frames->rowsDone.exchange(true)) {
            std::printf("rows drawn %lld\n", static_cast<long long>(now));
            finish();
        }
    }, Qt::DirectConnection);
}

/** Finds the first Qt Quick window as soon as it gets an event, then lets go. */
class WindowSpotter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(event);
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            watch(window);
            deleteLater();
        }
        return false;
    }
};

void install()
{
    std::printf("application %lld\n", static_cast<long long>(monotonicNs()));
    QCoreApplication::instance()->installEventFilter(new WindowSpotter);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
