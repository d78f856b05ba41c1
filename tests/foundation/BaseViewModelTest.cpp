#include "TestSupport.h"

#include "foundation/ui/BaseViewModel.h"
#include "foundation/ui/FutureHelpers.h"

#include <QPromise>
#include <QSignalSpy>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

TEST(BaseViewModel, PresentedToastsArriveOnALaterTurnAsRegularPopBanners)
{
    BaseViewModel viewModel;
    QSignalSpy changed(&viewModel, &BaseViewModel::toastMessageChanged);
    EXPECT_FALSE(viewModel.property("toastMessage").isValid()) << "undefined in QML";

    viewModel.presentToast(QStringLiteral("Saved"));
    EXPECT_FALSE(viewModel.toastMessage().has_value()) << "never within the call";
    ASSERT_TRUE(waitUntil([&] { return viewModel.toastMessage().has_value(); }));
    EXPECT_EQ(*viewModel.toastMessage(), AlertToastData::regular(QStringLiteral("Saved")));
    EXPECT_EQ(viewModel.toastMessage()->displayeMode, ToastStyle::DisplayMode::BannerPop);
    EXPECT_EQ(viewModel.toastMessage()->type, ToastStyle::Kind::Regular);

    // The same toast again, while it is still bound, is nothing new.
    viewModel.presentToast(QStringLiteral("Saved"));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);

    // Once it has gone it can be shown again.
    viewModel.clearToast();
    viewModel.presentToast(QStringLiteral("Saved"));
    ASSERT_TRUE(waitUntil([&] { return viewModel.toastMessage().has_value(); }));
    EXPECT_EQ(changed.count(), 3);
}

TEST(BaseViewModel, ToastsPresentedFromWorkersAreAppliedOnTheUiThread)
{
    BaseViewModel viewModel;
    Qt::HANDLE appliedOn = nullptr;
    QObject::connect(&viewModel, &BaseViewModel::toastMessageChanged, [&] { appliedOn = QThread::currentThreadId(); });
    QtConcurrent::run([&viewModel] { viewModel.presentToast(QStringLiteral("Imported")); }).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return appliedOn != nullptr; }));
    EXPECT_EQ(appliedOn, QThread::currentThreadId());
}

TEST(WhenFinished, DeliversOnTheUiThreadOnlyWhileTheReceiverLives)
{
    auto receiver = std::make_unique<QObject>();
    std::optional<int> delivered;
    Qt::HANDLE deliveredOn = nullptr;
    whenFinished(QtConcurrent::run([] { return 42; }), receiver.get(), [&](int value) {
        delivered = value;
        deliveredOn = QThread::currentThreadId();
    });
    ASSERT_TRUE(waitUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, 42);
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());

    QPromise<int> pending;
    bool called = false;
    whenFinished(pending.future(), receiver.get(), [&](int) { called = true; });
    receiver.reset();
    pending.start();
    pending.addResult(1);
    pending.finish();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called) << "the receiver is gone";

    QObject alive;
    QPromise<int> cancelled;
    whenFinished(cancelled.future(), &alive, [&](int) { called = true; });
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace plumbrook
