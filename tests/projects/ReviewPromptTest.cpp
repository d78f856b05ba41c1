#include "TestSupport.h"

#include "foundation/settings/Preference.h"
#include "platform/ui/StoreReview.h"
#include "projects/ReviewPrompt.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(ReviewPrompt, AsksOncePerSharedReportAndOnlyInAnActiveWindow)
{
    QSignalSpy requested(&StoreReviewController::shared(), &StoreReviewController::reviewRequested);
    UserDefaultField<bool> &shared = Preference::shared().isPDFShared;

    // Nothing shared: nothing asked.
    EXPECT_FALSE(ReviewPrompt::requestReviewOnce());

    // Shared, but no window can show the prompt: the flag is spent all the same.
    shared = true;
    EXPECT_FALSE(ReviewPrompt::requestReviewOnce());
    EXPECT_EQ(shared.value(), false);
    EXPECT_EQ(KeyValueStore::standard().boolValue(StorageKeys::userSharedPdf), false) << "stored as well";

    QWindow window;
    window.show();
    window.requestActivate();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActive(); }));
    shared = true;
    EXPECT_TRUE(ReviewPrompt::requestReviewOnce());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].value<QWindow *>(), &window);
    EXPECT_FALSE(ReviewPrompt::requestReviewOnce()) << "once per share";
    EXPECT_EQ(requested.count(), 1);
}

} // namespace
} // namespace plumbrook
