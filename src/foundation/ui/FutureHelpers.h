#pragma once

#include "foundation/ui/TaskResult.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>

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

// Queues `deliver` on the UI thread; it runs only while `guard` lives.
template <typename Deliver>
void onUiThread(const QPointer<QObject> &guard, Deliver &&deliver)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, deliver = std::forward<Deliver>(deliver)]() mutable {
            if (guard)
                deliver();
        },
        Qt::QueuedConnection);
}

} // namespace detail

/**
 * Calls `handler(result)` on the UI thread, on a later event-loop turn, once `future` has
 * finished, unless `receiver` (a UI-thread object, typically the view model) is gone by then.
 * The handler runs exactly once for every finished future: a future that was cancelled, failed
 * with an exception or ended without a result hands it `abandoned` instead, so a spinner that
 * the task started always ends.
 *
 * Prefer this to QFuture::then(context, …): Qt 6.4 asserts when that context dies first.
 */
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject *receiver, Handler &&handler, T abandoned)
{
    QPointer<QObject> guard(receiver);
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    future
        .then([guard, shared, abandoned](QFuture<T> finished) {
            T result = abandoned;
            try {
                finished.waitForFinished();
                if (!finished.isCanceled() && finished.resultCount() > 0)
                    result = finished.result();
            } catch (...) {
                // An exception ends the task like a failure: the handler still hears of it.
            }
            detail::onUiThread(guard, [shared, result = std::move(result)] { (*shared)(result); });
        })
        // A cancelled future skips the continuation above; its handler runs from here.
        .onCanceled([guard, shared, abandoned] { detail::onUiThread(guard, [shared, abandoned] { (*shared)(abandoned); }); });
}

/** As above for a TaskResult future: a cancelled or failed task arrives as a failure without a message. */
template <typename T, typename Handler>
    requires detail::IsTaskResult<T>::value
void whenFinished(QFuture<T> future, QObject *receiver, Handler &&handler)
{
    whenFinished(std::move(future), receiver, std::forward<Handler>(handler), T::failure());
}

} // namespace plumbrook
