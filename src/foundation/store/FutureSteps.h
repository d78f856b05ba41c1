#pragma once

#include <QFuture>
#include <QPromise>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <utility>

namespace plumbrook {

// Work that needs one future before the next runs in one pool job that waits for each step,
// never through QFuture::then: Qt 6.4 can run a continuation twice when it is attached while
// another thread is finishing the future, and the second run crashes.

/** Waits here for `future`: its result, or nothing when it was cancelled or gave none. Its exception is rethrown. */
template <typename T>
std::optional<T> awaitResult(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

/**
 * Runs `steps` on the pool; the future holds what it returns, is cancelled when it returns
 * nothing, and carries its exception as thrown.
 */
template <typename R, typename Steps>
QFuture<R> runSteps(Steps &&steps)
{
    return QtConcurrent::run([steps = std::forward<Steps>(steps)](QPromise<R> &promise) mutable {
        try {
            std::optional<R> result = steps();
            if (result)
                promise.addResult(std::move(*result));
            else
                promise.future().cancel();
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace plumbrook
