/*
 * Checks the application services against recording fakes: the analytics calls made at launch, the
 * local analytics log line, the feedback mailto link and its hand-off to the desktop, colour
 * lookup by name, and how toast and record notifications reach their observers. Notification tests
 * post on a NotificationCenter and then poll with waitUntil, because the shown delivery happens on
 * a later event-loop turn. Any check on received values must therefore follow a wait. MailApp and
 * RecordingAnalytics keep what they receive in public lists for the assertions.
 */
#include "TestSupport.h"

#include "foundation/app/AppDelegate.h"
#include "foundation/app/NamedColors.h"
#include "foundation/app/RootContentViewModel.h"
#include "foundation/app/Utility.h"
#include "foundation/ui/AppNotifications.h"
#include "platform/notifications/NotificationCenter.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

/** Stands in for the desktop's mail app. */
class MailApp : public QObject
{
    Q_OBJECT

public:
    // Each URL handed over by the desktop, in order.
    QList<QUrl> opened;

public Q_SLOTS:
    // This must stay a slot, because setUrlHandler calls it by the name "open".
    void open(const QUrl &url) { opened.append(url); }
};

// calls holds "configure" and every event name in call order; lastParameters keeps only the
// parameters of the latest event.
class RecordingAnalytics : public UsageAnalytics
{
public:
    void configure() override { calls.append(QStringLiteral("configure")); }
    void logEvent(const QString &name, const EventParameters &parameters) override
    {
        calls.append(name);
        lastParameters = parameters;
    }

    QStringList calls;
    EventParameters lastParameters;
};

TEST(AppDelegate, ConfiguresAnalyticsThenLogsOneLaunchEventWithTheDevice)
{
    RecordingAnalytics analytics;
    AppDelegate delegate(analytics);
    EXPECT_TRUE(delegate.applicationDidFinishLaunching());
    // Configuration must come before the launch event, and exactly one event is expected.
    EXPECT_EQ(analytics.calls, QStringList({QStringLiteral("configure"), QStringLiteral("NEW_LAUNCH")}));
    ASSERT_EQ(analytics.lastParameters.size(), 1);
    EXPECT_EQ(analytics.lastParameters[0].first, QStringLiteral("device"));
    EXPECT_EQ(analytics.lastParameters[0].second, AppDelegate::deviceName());
    EXPECT_FALSE(AppDelegate::deviceName().isEmpty());
}

TEST(LocalUsageAnalytics, WritesEachEventAsOneLogLine)
{
    test::LogCapture log;
    LocalUsageAnalytics analytics;
    analytics.configure();
    analytics.logEvent(QStringLiteral("NEW_LAUNCH"), {{QStringLiteral("device"), QStringLiteral("site-tablet")}});
    // Each event is one line with its name followed by key=value pairs; exactly one such line is
    // expected.
    EXPECT_EQ(log.count(QStringLiteral("NEW_LAUNCH device=site-tablet")), 1);
    EXPECT_TRUE(log.warnings().isEmpty());
}

TEST(Utility, TheFeedbackLinkCarriesTheVersionInAnEncodedSubject)
{
    const QString address = QLatin1String(Utility::feedbackAddress);
    // An empty version still leaves the two spaces around it, encoded as %20%20. In the third
    // case, "&" is encoded as %26 so it does not split the query.
    EXPECT_EQ(Utility::feedbackLink(QString()).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + address + QStringLiteral("?subject=Plumbrook%20feedback%20-%20%20&body="));
    EXPECT_EQ(Utility::feedbackLink(QStringLiteral("2.1")).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + address + QStringLiteral("?subject=Plumbrook%20feedback%20-%202.1%20&body="));
    EXPECT_EQ(Utility::feedbackLink(QStringLiteral("1&2")).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + address + QStringLiteral("?subject=Plumbrook%20feedback%20-%201%262%20&body="));
}

TEST(Utility, SendingFeedbackTellsWhetherTheDesktopHadAMailAppForIt)
{
    // Offscreen has no handler for anything: the caller is told, to show the address instead.
    EXPECT_FALSE(Utility::sendFeedback());
    // Once a handler is registered, the same call reports success.
    MailApp mail;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
    EXPECT_TRUE(Utility::sendFeedback());
    // The handler is removed before the asserts, so a failing ASSERT cannot leave it registered
    // for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(mail.opened.size(), 1);
    // In a mailto URL the address is the path.
    EXPECT_EQ(mail.opened.constFirst().path(), QLatin1String(Utility::feedbackAddress));
}

TEST(NamedColors, TheTwoColoursAreFoundByName)
{
    EXPECT_EQ(NamedColors::named(QStringLiteral("WindowBackground")), NamedColors::windowBackground());
    EXPECT_EQ(NamedColors::named(QStringLiteral("AccentColor")), NamedColors::accentColor());
    // An unknown name gives an invalid colour.
    EXPECT_FALSE(NamedColors::named(QStringLiteral("Other")).isValid());
}

TEST(RootContentViewModel, ShowToastNotificationsSetOrClearTheRootToast)
{
    NotificationCenter center;
    RootContentViewModel root(center);
    auto post = [&center](const QVariant &object) { center.post(Notifications::showToast, object); };
    const AlertToastData hint = AlertToastData::systemImage(QStringLiteral("Press and hold to speak."),
                                                            QStringLiteral("info.circle"), AlertToastData::standardOrange());
    post(QVariant::fromValue(hint));
    // Right after posting, nothing has been delivered yet.
    EXPECT_FALSE(root.toastMessage().has_value()) << "delivered on a later turn";
    ASSERT_TRUE(waitUntil([&] { return root.toastMessage() == hint; }));

    const AlertToastData batch = AlertToastData::complete(QStringLiteral("Batch Issues create"));
    post(QVariant::fromValue(batch));
    // A second toast replaces the first.
    ASSERT_TRUE(waitUntil([&] { return root.toastMessage() == batch; }));

    // An object that is not a toast clears the toast, and so does an empty QVariant; a toast is
    // set again in between so the second clear can be observed.
    post(QStringLiteral("not a toast"));
    ASSERT_TRUE(waitUntil([&] { return !root.toastMessage().has_value(); }));
    post(QVariant::fromValue(batch));
    ASSERT_TRUE(waitUntil([&] { return root.toastMessage().has_value(); }));
    post(QVariant());
    EXPECT_TRUE(waitUntil([&] { return !root.toastMessage().has_value(); }));
}

TEST(AppNotifications, TypedHelpersPostUnderTheAppsNamesAndHearOnlyTheirRecords)
{
    NotificationCenter center;
    QObject receiver;
    QList<std::pair<QString, QVariant>> raw;
    QObject::connect(&center, &NotificationCenter::posted, &receiver,
                     [&](const QString &name, const QVariant &object) { raw.append({name, object}); });
    QList<std::optional<AlertToastData>> toasts;
    QList<ImageListItemModel> annotated;
    QList<ImageListItemModel> thumbnails;
    // Each observer is registered with the receiver as its context object.
    observeShowToast(center, &receiver, [&](const std::optional<AlertToastData> &toast) { toasts.append(toast); });
    observeImageAnnotationUpdated(center, &receiver, [&](const ImageListItemModel &record) { annotated.append(record); });
    observeThumbnailUpdated(center, &receiver, [&](const ImageListItemModel &record) { thumbnails.append(record); });

    ImageListItemModel record;
    record.id = QStringLiteral("IMG-1");
    const AlertToastData toast = AlertToastData::error(QStringLiteral("Unable to save issue"));
    postShowToast(center, toast);
    postImageAnnotationUpdated(center, record);
    postThumbnailUpdated(center, record);
    // Objects of another kind, as an older poster might send them.
    center.post(Notifications::showToast, QStringLiteral("not a toast"));
    // These wrong-kind posts check that each typed observer filters by type.
    center.post(Notifications::imageAnnotationUpdated, QStringLiteral("not a record"));
    center.post(Notifications::onThumbnailUpdated, toast);
    // Two toasts arrive: the typed one, then nullopt from the string.
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));

    // Six posts in total: three through the typed helpers and three raw.
    ASSERT_EQ(raw.size(), 6);
    EXPECT_EQ(raw[0].first, QStringLiteral("showToast"));
    EXPECT_EQ(raw[1].first, QStringLiteral("ImageAnnotationUpdated"));
    EXPECT_EQ(raw[2].first, QStringLiteral("OnThumbnailUpdated"));
    // The toast observer receives nullopt for an object of the wrong kind, while the record
    // observers receive nothing for one.
    EXPECT_EQ(toasts, (QList<std::optional<AlertToastData>>{toast, std::nullopt}));
    EXPECT_EQ(annotated, QList<ImageListItemModel>{record});
    EXPECT_EQ(thumbnails, QList<ImageListItemModel>{record});
}

} // namespace
} // namespace plumbrook

#include "AppServicesTest.moc"
