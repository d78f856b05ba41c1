/*
 * Tests `ToastPresenter` against a manual clock, so that time moves only when the test calls
 * `advance`. A toast that has been set shows only after the clock turns. It stays for two seconds,
 * or for five when it has a subtitle, and a tap ends it at once. The presenter emits `finished`
 * only after the banner reports that it has hidden, and then only on the next turn. The owner
 * should clear its value only once `finished` has fired. A toast bound before that turn keeps its
 * place instead of being cleared.
 */
#include "ManualClock.h"

#include "foundation/ui/ToastPresenter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;

class ToastPresenterTest : public ::testing::Test
{
protected:
    // The clock is set before any toast, so every delay the presenter waits on is run by
    // `advance`.
    void SetUp() override { presenter.setClock(clock); }

    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    ToastPresenter presenter;
    // The spy is created with the fixture, so it counts every `finished` in each test.
    QSignalSpy finished{&presenter, &ToastPresenter::finished};
};

TEST_F(ToastPresenterTest, AToastShowsOnTheNextTurnForTwoSecondsAndIsClearedOnceItsBannerHasGone)
{
    // Before any toast the banner would draw an empty regular banner that slides.
    EXPECT_EQ(presenter.displayed(), AlertToastData());
    EXPECT_EQ(presenter.displayed().displayeMode, ToastStyle::DisplayMode::BannerSlide);

    const AlertToastData toast = AlertToastData::complete(QStringLiteral("Batch Issues create"));
    presenter.setToast(toast);
    EXPECT_FALSE(presenter.show()) << "never within the change";
    clock->advance(0ms);
    EXPECT_TRUE(presenter.show());
    EXPECT_EQ(presenter.displayed(), toast);

    // At 1999 ms the toast is still inside its 2000 ms display. One more millisecond ends it.
    clock->advance(1999ms);
    EXPECT_TRUE(presenter.show());
    clock->advance(1ms);
    EXPECT_FALSE(presenter.show());
    // The last toast stays on the banner while it hides.
    EXPECT_EQ(presenter.displayed(), toast);
    EXPECT_EQ(finished.count(), 0) << "the owner keeps its value until the banner has gone";

    // The banner hiding alone does not emit `finished`. The signal comes on the clock's next turn.
    presenter.bannerHidden();
    EXPECT_EQ(finished.count(), 0);
    clock->advance(0ms);
    EXPECT_EQ(finished.count(), 1);

    // The owner clears its value: nothing shows, and the same toast can come again.
    presenter.setToast(std::nullopt);
    clock->advance(0ms);
    EXPECT_FALSE(presenter.show());
    // Once the value has been cleared, an equal toast counts as new again and shows.
    presenter.setToast(toast);
    clock->advance(0ms);
    EXPECT_TRUE(presenter.show());
}

TEST_F(ToastPresenterTest, AnEqualToastIsNothingNewAndDoesNotLengthenTheDisplay)
{
    presenter.setToast(AlertToastData::regular(QStringLiteral("Saved")));
    clock->advance(1500ms);
    ASSERT_TRUE(presenter.show());
    QSignalSpy changed(&presenter, &ToastPresenter::toastChanged);
    // The equal toast changes nothing. The 1500 ms already shown plus 500 ms reaches the original
    // two seconds, and the toast ends there.
    presenter.setToast(AlertToastData::regular(QStringLiteral("Saved")));
    EXPECT_EQ(changed.count(), 0);
    clock->advance(500ms);
    EXPECT_FALSE(presenter.show());
}

TEST_F(ToastPresenterTest, AToastWithALineUnderItsMessageStaysFiveSeconds)
{
    AlertToastData toast = AlertToastData::regular(QStringLiteral("Restore failed"));
    toast.subTitle = QStringLiteral("The archive is not a Plumbrook backup");
    // The subtitle lengthens the display to 5000 ms: it is still shown at 4999 ms and gone at 5000
    // ms.
    presenter.setToast(toast);
    clock->advance(4999ms);
    EXPECT_TRUE(presenter.show());
    clock->advance(1ms);
    EXPECT_FALSE(presenter.show());
}

TEST_F(ToastPresenterTest, ATapHidesTheToastAtOnce)
{
    presenter.setToast(AlertToastData::systemImage(QStringLiteral("Press and hold to speak."), QStringLiteral("info.circle"),
                                                   AlertToastData::standardOrange()));
    clock->advance(0ms);
    ASSERT_TRUE(presenter.show());
    // A dismissed toast hides at once. `finished` still waits for the banner to hide and the clock
    // to turn.
    presenter.dismiss();
    EXPECT_FALSE(presenter.show());
    presenter.bannerHidden();
    clock->advance(0ms);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ToastPresenterTest, ANewToastBoundBeforeTheOldCompletionIsNotCleared)
{
    presenter.setToast(AlertToastData::regular(QStringLiteral("First")));
    // Advancing 2000 ms in one step both shows the toast and ends it.
    clock->advance(2000ms);
    ASSERT_FALSE(presenter.show());
    presenter.bannerHidden();

    // The owner binds the next toast before the old completion has run.
    presenter.setToast(AlertToastData::regular(QStringLiteral("Second")));
    clock->advance(0ms);
    // The pending completion sees that a new toast has been bound, so it does not emit `finished`.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(presenter.show());
    EXPECT_EQ(presenter.displayed().message, QStringLiteral("Second"));
}

TEST_F(ToastPresenterTest, QmlBindsTheToastAsAVariant)
{
    // QML writes the property as a `QVariant`. An empty variant clears the toast to
    // `std::nullopt`, and reading it back gives an invalid variant.
    ASSERT_TRUE(presenter.setProperty("toast", QVariant::fromValue(AlertToastData::regular(QStringLiteral("Saved")))));
    EXPECT_EQ(presenter.toast(), AlertToastData::regular(QStringLiteral("Saved")));
    EXPECT_EQ(presenter.property("toast").value<AlertToastData>().message, QStringLiteral("Saved"));
    ASSERT_TRUE(presenter.setProperty("toast", QVariant()));
    EXPECT_FALSE(presenter.toast().has_value());
    EXPECT_FALSE(presenter.property("toast").isValid()) << "undefined in QML";
}

} // namespace
} // namespace plumbrook
