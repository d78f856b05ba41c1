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
    // The prompt's own store and controller: the app's are left alone.
    KeyValueStore store(test::home() + QStringLiteral("/review-prompt.json"));
    Preference preference(store);
    StoreReviewController controller;
    ReviewPrompt prompt(preference, controller);
    QSignalSpy requested(&controller, &StoreReviewController::reviewRequested);
    QSignalSpy appRequested(&StoreReviewController::shared(), &StoreReviewController::reviewRequested);
    UserDefaultField<bool> &shared = preference.isPDFShared;

    // Nothing shared: nothing asked.
    EXPECT_FALSE(prompt.requestReviewOnce());

    // Shared, but no window can show the prompt: the flag is spent all the same.
    shared = true;
    EXPECT_FALSE(prompt.requestReviewOnce());
    EXPECT_EQ(shared.value(), false);
    EXPECT_EQ(store.boolValue(StorageKeys::userSharedPdf), false) << "stored as well";

    QWindow window;
    window.show();
    window.requestActivate();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActive(); }));
    shared = true;
    EXPECT_TRUE(prompt.requestReviewOnce());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].value<QWindow *>(), &window);
    EXPECT_FALSE(prompt.requestReviewOnce()) << "once per share";
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(appRequested.count(), 0);
    EXPECT_EQ(KeyValueStore::standard().boolValue(StorageKeys::userSharedPdf), std::nullopt) << "the app's store untouched";
}

} // namespace
} // namespace plumbrook
