/*
 * Tests Registration, which builds objects with the factory it is given, under a lock shared by
 * every registration, and keeps them according to a Scope. With Unique each resolve builds a new
 * object. With Shared the object is reused while someone holds it. With Singleton it is reused
 * even after every holder lets go. The second test resolves from eight pool threads at once,
 * through a factory that itself resolves another registration, and checks that the singleton's
 * factory ran only once.
 */
#include "TestSupport.h"

#include "platform/container/Registration.h"

#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

namespace plumbrook {
namespace {

struct Widget
{
};

TEST(Registration, ScopesDecideHowLongAnObjectLives)
{
    QRecursiveMutex lock;
    int made = 0;
    auto make = [&made] {
        ++made;
        return std::make_shared<Widget>();
    };
    Registration<Widget> unique(lock, QStringLiteral("unique"), Scope::Unique, make);
    Registration<Widget> shared(lock, QStringLiteral("shared"), Scope::Shared, make);
    Registration<Widget> singleton(lock, QStringLiteral("singleton"), Scope::Singleton, make);

    EXPECT_NE(unique.resolve(), unique.resolve());

    auto held = shared.resolve();
    EXPECT_EQ(shared.resolve(), held) << "the same object while someone holds it";
    const Widget *previous = held.get();
    // Dropping the only holder lets the shared object go, so the next resolve must call the
    // factory exactly once. The old address is only printed, not compared, because a new object
    // may reuse it.
    held.reset();
    made = 0;
    auto fresh = shared.resolve();
    EXPECT_EQ(made, 1) << "a new one once nobody holds it (" << previous << ")";

    auto first = singleton.resolve();
    first.reset();
    made = 0;
    EXPECT_NE(singleton.resolve(), nullptr);
    EXPECT_EQ(made, 0) << "a singleton lives for the process";
}

TEST(Registration, ConstructorsMayResolveOtherKeysAndSingletonsAreMadeOnceAcrossThreads)
{
    // Both registrations take this one lock. Because it is recursive, outer's factory can lock it
    // again on the same thread when it resolves inner.
    QRecursiveMutex lock;
    std::atomic<int> made = 0;
    Registration<Widget> inner(lock, QStringLiteral("inner"), Scope::Singleton, [&made] {
        ++made;
        // The sleep keeps the first build in progress long enough for the other threads to try
        // resolving inner meanwhile.
        QThread::msleep(20);
        return std::make_shared<Widget>();
    });
    Registration<Widget> outer(lock, QStringLiteral("outer"), Scope::Unique, [&inner] { return inner.resolve(); });

    QList<QFuture<std::shared_ptr<Widget>>> resolutions;
    for (int i = 0; i < 8; ++i)
        resolutions.append(QtConcurrent::run([&outer] { return outer.resolve(); }));
    for (auto &resolution : resolutions)
        EXPECT_EQ(resolution.result(), inner.resolve());
    EXPECT_EQ(made.load(), 1);
}

} // namespace
} // namespace plumbrook
