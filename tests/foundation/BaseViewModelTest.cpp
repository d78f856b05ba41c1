/*
 * Checks three pieces of the UI plumbing against a running event loop. BaseViewModel posts a
 * presented toast to a later turn on the UI thread and ignores a repeat of the toast it still
 * shows. whenFinished hands every end of a future (a result, a cancellation, an exception, no
 * result, or a dropped promise) to its handler exactly once, on the UI thread and only while the
 * receiver lives. runSteps ends its future as its steps ended. waitUntil keeps the loop running
 * until its condition holds or its timeout passes, so queued deliveries arrive while a test waits
 * in it.
 */
#include "TestSupport.h"

#include "foundation/store/FutureSteps.h"
#include "foundation/ui/BaseViewModel.h"
#include "foundation/ui/FutureHelpers.h"

#include <QPromise>
#include <QSignalSpy>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace plumbrook {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

TEST(BaseViewModel, PresentedToastsArriveOnALaterTurnAsRegularPopBanners)
{
    BaseViewModel viewModel;
    QSignalSpy changed(&viewModel, &BaseViewModel::toastMessageChanged);
    // An invalid QVariant means the object has no property by that name, which QML reads as
    // undefined.
    EXPECT_FALSE(viewModel.property("toastMessage").isValid()) << "undefined in QML";

    viewModel.presentToast(QStringLiteral("Saved"));
    // presentToast only queues the change; the value and the signal come on a later turn of the
    // event loop.
    EXPECT_FALSE(viewModel.toastMessage().has_value()) << "never within the call";
    ASSERT_TRUE(waitUntil([&] { return viewModel.toastMessage().has_value(); }));
    EXPECT_EQ(*viewModel.toastMessage(), AlertToastData::regular(QStringLiteral("Saved")));
    EXPECT_EQ(viewModel.toastMessage()->displayeMode, ToastStyle::DisplayMode::BannerPop);
    EXPECT_EQ(viewModel.toastMessage()->type, ToastStyle::Kind::Regular);

    // The same toast again, while it is still bound, is nothing new.
    viewModel.presentToast(QStringLiteral("Saved"));
    // One round of events lets a queued repeat land if it were going to; the count stays at one
    // because the toast still bound is equal to it.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);

    // Once it has gone it can be shown again.
    viewModel.clearToast();
    viewModel.presentToast(QStringLiteral("Saved"));
    ASSERT_TRUE(waitUntil([&] { return viewModel.toastMessage().has_value(); }));
    // Three changes in all: the first toast, clearing it, and the same toast shown again once
    // nothing was bound.
    EXPECT_EQ(changed.count(), 3);
}

TEST(BaseViewModel, ToastsPresentedFromWorkersAreAppliedOnTheUiThread)
{
    BaseViewModel viewModel;
    Qt::HANDLE appliedOn = nullptr;
    QObject::connect(&viewModel, &BaseViewModel::toastMessageChanged, [&] { appliedOn = QThread::currentThreadId(); });
    // waitForFinished only waits for the worker's call to return; the change is queued to the UI
    // thread, which is why waitUntil must then run the loop.
    QtConcurrent::run([&viewModel] { viewModel.presentToast(QStringLiteral("Imported")); }).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return appliedOn != nullptr; }));
    // The handler runs on the test's thread, the one the view model lives on, not on the pool
    // thread that called presentToast.
    EXPECT_EQ(appliedOn, QThread::currentThreadId());
}

TEST(WhenFinished, DeliversOnTheUiThreadOnlyWhileTheReceiverLives)
{
    auto receiver = std::make_unique<QObject>();
    std::optional<int> delivered;
    Qt::HANDLE deliveredOn = nullptr;
    // The task finishes on a pool thread, yet the handler must still be called on this thread.
    whenFinished(QtConcurrent::run([] { return TaskResult<int>::success(42); }), receiver.get(),
                 [&](const TaskResult<int> &result) {
                     delivered = result.value();
                     deliveredOn = QThread::currentThreadId();
                 });
    ASSERT_TRUE(waitUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, 42);
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());

    QPromise<TaskResult<int>> pending;
    bool called = false;
    whenFinished(pending.future(), receiver.get(), [&](const TaskResult<int> &) { called = true; });
    // Destroying the receiver before the promise finishes must drop the delivery.
    receiver.reset();
    pending.start();
    pending.addResult(TaskResult<int>::success(1));
    pending.finish();
    // Two rounds of event processing give any queued delivery its chance to run before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called) << "the receiver is gone";
}

// A spinner started with a task ends whatever becomes of the task.
TEST(WhenFinished, EveryEndOfATaskReachesTheHandlerExactlyOnce)
{
    struct Case
    {
        const char *name;
        std::function<QFuture<TaskResult<int>>()> start;
        bool success;
    };
    const std::vector<Case> cases = {
        {"finished with a result", [] { return QtConcurrent::run([] { return TaskResult<int>::success(7); }); }, true},
        {"cancelled",
         [] {
             // Cancelled between start and finish, the future ends cancelled with no result, and
             // the handler must get a failure.
             QPromise<TaskResult<int>> promise;
             promise.start();
             promise.future().cancel();
             promise.finish();
             return promise.future();
         },
         false},
        {"failed with an exception",
         [] {
             // QtConcurrent::run stores the thrown exception in the future instead of a result.
             return QtConcurrent::run([]() -> TaskResult<int> { throw std::runtime_error("store gone"); });
         },
         false},
        {"finished without a result",
         [] {
             QPromise<TaskResult<int>> promise;
             promise.start();
             promise.finish();
             return promise.future();
         },
         false},
        {"promise dropped unfinished",
         [] {
             // The promise is destroyed unfinished when the lambda returns; QPromise then cancels
             // and finishes its future, so the handler still gets a failure.
             QPromise<TaskResult<int>> promise;
             promise.start();
             return promise.future();
         },
         false},
    };
    QObject receiver;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool succeeded = false;
        // Plays the part of a busy flag that a view model would clear in the handler; the wait
        // below ends when it drops.
        bool processing = true;
        whenFinished(c.start(), &receiver, [&](const TaskResult<int> &result) {
            ++calls;
            succeeded = result.isSuccess();
            processing = false;
        });
        EXPECT_TRUE(waitUntil([&] { return !processing; }, 5s));
        // A condition that never holds makes this a plain 30 ms wait with the loop running, so a
        // late second call would be counted.
        waitUntil([] { return false; }, 30ms); // no second call follows
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(succeeded, c.success);
    }

    // Other value types name what an abandoned task hands over.
    std::optional<QList<int>> handed;
    QPromise<QList<int>> cancelled;
    // The last argument is what the handler gets when the task ends without a value; here the
    // cancellation hands over {-1}.
    whenFinished(cancelled.future(), &receiver, [&](const QList<int> &values) { handed = values; }, QList<int>{-1});
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    ASSERT_TRUE(waitUntil([&] { return handed.has_value(); }));
    EXPECT_EQ(*handed, QList<int>{-1});
}

// Futures that other threads finish while the handlers are being attached: each handler runs once.
TEST(WhenFinished, FuturesFinishingWhileTheyAreWatchedReachTheirHandlersOnce)
{
    QObject receiver;
    // Each of the 300 chains races its inner task against the attaching of its handler, so some
    // futures finish before whenFinished sees them and some after.
    constexpr int tasks = 300;
    QList<int> calls(tasks, 0);
    for (int i = 0; i < tasks; ++i) {
        // Each chain awaits an inner QtConcurrent task and returns its result, so the outer future
        // finishes on another thread while this loop goes on.
        auto steps = runSteps<TaskResult<int>>([i]() -> std::optional<TaskResult<int>> {
            return awaitResult(QtConcurrent::run([i] { return TaskResult<int>::success(i); }));
        });
        whenFinished(std::move(steps), &receiver, [&calls, i](const TaskResult<int> &result) {
            EXPECT_EQ(result.value(), i);
            ++calls[i];
        });
    }
    ASSERT_TRUE(waitUntil([&] { return std::all_of(calls.cbegin(), calls.cend(), [](int n) { return n > 0; }); }, 20s));
    // One more round after every count reaches one catches any duplicate delivery still queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QList<int>(tasks, 1));
}

// What a chain of waiting steps ends with: the last step's result, a cancellation, or the exception thrown.
TEST(FutureSteps, TheFutureEndsAsItsStepsDid)
{
    QFuture<int> done = runSteps<int>([]() -> std::optional<int> { return *awaitResult(QtConcurrent::run([] { return 5; })); });
    EXPECT_EQ(done.result(), 5);

    QPromise<int> dropped;
    dropped.start();
    dropped.future().cancel();
    dropped.finish();
    // Awaiting a cancelled future ends the chain's future cancelled, with no result.
    QFuture<int> cancelled = runSteps<int>([future = dropped.future()] { return awaitResult(future); });
    cancelled.waitForFinished();
    EXPECT_TRUE(cancelled.isCanceled());
    EXPECT_EQ(cancelled.resultCount(), 0);

    QFuture<int> failed = runSteps<int>([]() -> std::optional<int> { throw std::runtime_error("disk full"); });
    // Awaiting the failed future rethrows the step's exception as std::runtime_error.
    EXPECT_THROW(awaitResult(failed), std::runtime_error) << "the exception keeps its type through the steps";
}

} // namespace
} // namespace plumbrook
