#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace plumbrook {

/**
 * Calls `handler(result)` on the UI thread, on a later event-loop turn, once `future` has a
 * result, unless `receiver` (a UI-thread object, typically the view model) is gone by then.
 * A cancelled future or one that failed with an exception calls nothing.
 *
 * Prefer this to QFuture::then(context, …): Qt 6.4 asserts when that context dies first.
 */
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject *receiver, Handler &&handler)
{
    QPointer<QObject> guard(receiver);
    future.then([guard, handler = std::forward<Handler>(handler)](QFuture<T> finished) mutable {
        if (finished.isCanceled())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, handler = std::move(handler), finished]() mutable {
                if (!guard)
                    return;
                if constexpr (std::is_void_v<T>) {
                    try {
                        finished.waitForFinished();
                    } catch (...) {
                        return;
                    }
                    handler();
                } else {
                    if (finished.resultCount() == 0)
                        return;
                    handler(finished.result());
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace plumbrook
