#pragma once

#include "foundation/ui/TaskResult.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

namespace plumbrook {

namespace detail {

template <typename T>
struct IsTaskResult : std::false_type
{
};
template <typename U>
struct IsTaskResult<TaskResult<U>> : std::true_type
{
};

} // namespace detail

/**
 * Calls `handler(result)` on the UI thread, on a later event-loop turn, once `future` has
 * finished, unless `receiver` (a UI-thread object, typically the view model) is gone by then.
 * The handler runs exactly once for every finished future: a future that was cancelled, failed
 * with an exception or ended without a result hands it `abandoned` instead, so a spinner that
 * the task started always ends.
 *
 * Prefer this to QFuture::then(context, …): Qt 6.4 asserts when that context dies first. It waits
 * with a watcher, not a continuation: Qt 6.4 can run a continuation twice when it is attached while
 * another thread finishes the future.
 */
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject *receiver, Handler &&handler, T abandoned)
{
    QPointer<QObject> guard(receiver);
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    // The watcher lives on the UI thread, where its signal arrives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [future = std::move(future), guard, shared, abandoned]() mutable {
            auto *watcher = new QFutureWatcher<T>();
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, guard, shared, abandoned] {
                watcher->deleteLater();
                T result = abandoned;
                try {
                    const QFuture<T> finished = watcher->future();
                    if (!finished.isCanceled() && finished.resultCount() > 0)
                        result = finished.result();
                } catch (...) {
                    // An exception ends the task like a failure: the handler still hears of it.
                }
                if (guard)
                    (*shared)(result);
            });
            watcher->setFuture(future);
        },
        Qt::QueuedConnection);
}

/** As above for a TaskResult future: a cancelled or failed task arrives as a failure without a message. */
template <typename T, typename Handler>
    requires detail::IsTaskResult<T>::value
void whenFinished(QFuture<T> future, QObject *receiver, Handler &&handler)
{
    whenFinished(std::move(future), receiver, std::forward<Handler>(handler), T::failure());
}

} // namespace plumbrook
