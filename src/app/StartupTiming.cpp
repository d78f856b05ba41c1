#include "StartupTiming.h"

#include "projects/list/ProjectListViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

namespace plumbrook {

namespace {

// The frame signals may come from the render thread. A frame shows the settled list when the
// list had settled at its synchronisation, when the UI thread is held still.
struct Frames
{
    std::atomic<bool> listSettled = false;
    std::atomic<bool> syncedSettled = false;
    std::atomic<qint64> firstFrameNs = -1;
    std::atomic<bool> done = false;
};

/** Marks the list settled once the screens are made and the list's fetch is done. */
class ListWatch : public QObject
{
    Q_OBJECT

public:
    ListWatch(QQuickWindow *window, std::shared_ptr<Frames> frames)
        : QObject(window)
        , m_window(window)
        , m_frames(std::move(frames))
    {
        // The screens may be made after the first frame, by the window's content loader.
        QObject *content = window->findChild<QObject *>(QStringLiteral("rootContent"));
        if (content && !content->property("item").value<QObject *>())
            connect(content, SIGNAL(loaded()), this, SLOT(watchList()));
        else
            watchList();
    }

private slots:
    void watchList()
    {
        auto *page = m_window->contentItem()->findChild<QObject *>(QStringLiteral("projectsPage"));
        m_viewModel = page ? qobject_cast<ProjectListViewModel *>(page->property("viewModel").value<QObject *>())
                           : nullptr;
        if (m_viewModel)
            connect(m_viewModel, &ProjectListViewModel::processingChanged, this, &ListWatch::checkSettled);
        checkSettled();
    }

    void checkSettled()
    {
        if (!m_viewModel || !m_viewModel->processing()) {
            m_frames->listSettled = true;
            m_window->update();
        }
    }

private:
    QQuickWindow *m_window;
    std::shared_ptr<Frames> m_frames;
    QPointer<ProjectListViewModel> m_viewModel;
};

} // namespace

void exitAfterFirstFrameIfAsked(QQuickWindow *window, const QElapsedTimer &sinceMain)
{
    if (!window || !qEnvironmentVariableIsSet("PLUMBROOK_EXIT_AFTER_FIRST_FRAME"))
        return;

    auto frames = std::make_shared<Frames>();
    new ListWatch(window, frames);

    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [frames] {
        if (frames->listSettled)
            frames->syncedSettled = true;
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames, &sinceMain] {
        const qint64 now = sinceMain.nsecsElapsed();
        qint64 unset = -1;
        frames->firstFrameNs.compare_exchange_strong(unset, now);
        if (!frames->syncedSettled || frames->done.exchange(true))
            return;
        std::printf("first frame %.2f ms\nlist settled %.2f ms\n", frames->firstFrameNs / 1e6, now / 1e6);
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

} // namespace plumbrook

#include "StartupTiming.moc"
