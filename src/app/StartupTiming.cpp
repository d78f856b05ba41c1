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

ProjectListViewModel *projectListViewModel(QQuickWindow *window)
{
    auto *page = window->contentItem()->findChild<QObject *>(QStringLiteral("projectsPage"));
    return page ? qobject_cast<ProjectListViewModel *>(page->property("viewModel").value<QObject *>()) : nullptr;
}

} // namespace

void exitAfterFirstFrameIfAsked(QQuickWindow *window, const QElapsedTimer &sinceMain)
{
    if (!window || !qEnvironmentVariableIsSet("PLUMBROOK_EXIT_AFTER_FIRST_FRAME"))
        return;

    // The frame signals may come from the render thread. A frame shows the settled list when the
    // list had settled at its synchronisation, when the UI thread is held still.
    struct Frames
    {
        std::atomic<bool> listSettled = false;
        std::atomic<bool> syncedSettled = false;
        std::atomic<qint64> firstFrameNs = -1;
        std::atomic<bool> done = false;
    };
    auto frames = std::make_shared<Frames>();

    ProjectListViewModel *viewModel = projectListViewModel(window);
    const auto checkSettled = [viewModel = QPointer(viewModel), frames, window] {
        if (!viewModel || !viewModel->processing()) {
            frames->listSettled = true;
            window->update();
        }
    };
    if (viewModel)
        QObject::connect(viewModel, &ProjectListViewModel::processingChanged, window, checkSettled);
    checkSettled();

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
