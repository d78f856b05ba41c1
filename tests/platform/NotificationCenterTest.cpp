/*
 * Checks through the shared default NotificationCenter that an observer tied to a receiver gets
 * only notifications of the name it observes, never inside post(), and on the receiver's thread
 * whichever thread posted, and that a destroyed receiver's callback never runs, even for a post
 * made before.
 */
#include "TestSupport.h"

#include "platform/notifications/NotificationCenter.h"

#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

TEST(NotificationCenter, ObserversGetTheirNamedNotificationsOnTheirOwnThreadLater)
{
    QObject receiver;
    QList<QVariant> received;
    QList<Qt::HANDLE> threads;
    NotificationCenter::defaultCenter().observe(Notifications::showToast, &receiver, [&](const QVariant &object) {
        received.append(object);
        threads.append(QThread::currentThreadId());
    });

    NotificationCenter::defaultCenter().post(Notifications::showToast, QStringLiteral("on this thread"));
    EXPECT_TRUE(received.isEmpty()) << "delivery is never within post()";
    QtConcurrent::run([] {
        // Posted under a name this observer did not ask for, so waiting for exactly two deliveries
        // also shows it was filtered out.
        NotificationCenter::defaultCenter().post(Notifications::onThumbnailUpdated, 1);
        NotificationCenter::defaultCenter().post(Notifications::showToast, QStringLiteral("from a worker"));
    }).waitForFinished();

    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, QList<QVariant>({QStringLiteral("on this thread"), QStringLiteral("from a worker")}));
    EXPECT_EQ(threads, QList<Qt::HANDLE>({QThread::currentThreadId(), QThread::currentThreadId()}));
}

TEST(NotificationCenter, ADestroyedReceiverIsNeverCalled)
{
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    NotificationCenter::defaultCenter().observe(Notifications::imageAnnotationUpdated, receiver.get(),
                                                [&calls](const QVariant &) { ++calls; });
    NotificationCenter::defaultCenter().post(Notifications::imageAnnotationUpdated);
    receiver.reset(); // the notification is already on its way
    NotificationCenter::defaultCenter().post(Notifications::imageAnnotationUpdated);
    // Runs both queued deliveries; the count stays 0 because each one finds its receiver gone.
    test::deliverQueuedEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace plumbrook
