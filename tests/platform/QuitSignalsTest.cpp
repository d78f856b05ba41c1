#include "TestSupport.h"

#include "platform/instance/QuitSignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <utility>

namespace plumbrook {
namespace {

using test::waitUntil;

/** What `signal` does now: its handler, SIG_DFL or SIG_IGN. */
void (*dispositionOf(int signal))(int)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

/** Each handled signal doing what it does by default while it lives (a test may run as a background job, which ignores SIGINT). */
class DefaultQuitSignals
{
public:
    DefaultQuitSignals()
    {
        for (std::size_t i = 0; i < QuitSignals::handled.size(); ++i)
            m_before[i] = ::signal(QuitSignals::handled[i], SIG_DFL);
    }
    ~DefaultQuitSignals()
    {
        for (std::size_t i = 0; i < QuitSignals::handled.size(); ++i)
            ::signal(QuitSignals::handled[i], m_before[i]);
    }
    DefaultQuitSignals(const DefaultQuitSignals &) = delete;
    DefaultQuitSignals &operator=(const DefaultQuitSignals &) = delete;

private:
    std::array<void (*)(int), QuitSignals::handled.size()> m_before{};
};

TEST(QuitSignals, EachSignalArrivesInTheEventLoopAndTheEarlierHandlingComesBack)
{
    const DefaultQuitSignals defaults;
    QuitSignals quitSignals;
    QSignalSpy received(&quitSignals, &QuitSignals::received);
    for (const int signal : QuitSignals::handled) {
        ASSERT_TRUE(quitSignals.install());
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received.takeFirst().at(0).toInt(), signal);
        quitSignals.restore();
    }
    ASSERT_TRUE(quitSignals.install());
    QuitSignals second;
    EXPECT_FALSE(second.install()) << "the process's handlers are the first object's";

    quitSignals.restore();
    for (const int signal : QuitSignals::handled)
        EXPECT_EQ(dispositionOf(signal), SIG_DFL);
    EXPECT_TRUE(second.install()) << "free again once put back";
}

/** The handlers installed, as the app's main installs them, with the signals doing by default what they do. */
void installAsTheApp(QuitSignals &quitSignals)
{
    for (const int signal : QuitSignals::handled)
        ::signal(signal, SIG_DFL);
    if (!quitSignals.install())
        std::_Exit(3);
}

TEST(QuitSignals, ASecondSignalEndsTheProcessAtOnceAsThatSignalWould)
{
    // A process of its own for each case, started afresh rather than forked from this threaded one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::array<std::pair<int, int>, 3> cases = {{{SIGTERM, SIGTERM}, {SIGINT, SIGHUP}, {SIGHUP, SIGINT}}};
    for (const auto &[first, second] : cases) {
        SCOPED_TRACE(testing::Message() << first << " then " << second);
        // Nothing reads the pipe here, as when a dialog's own loop does not get to it.
        EXPECT_EXIT(
            {
                QuitSignals quitSignals;
                installAsTheApp(quitSignals);
                ::raise(first);
                ::raise(second);
                std::_Exit(0);
            },
            testing::KilledBySignal(second), "");
    }
}

// A session's end (systemd stopping the scope at a logout, a closed terminal tab) sends SIGTERM
// and SIGHUP together: the app still quits as the user's quit does; a further signal ends it.
TEST(QuitSignals, TheHangUpThatFollowsASessionsTermIsNotASecondSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            installAsTheApp(quitSignals);
            int arrived = 0;
            QObject::connect(&quitSignals, &QuitSignals::received, [&](int) { ++arrived; });
            ::raise(SIGTERM);
            ::raise(SIGHUP);
            if (!waitUntil([&] { return arrived > 0; }))
                std::_Exit(4);
            QCoreApplication::processEvents();
            std::_Exit(arrived == 1 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            installAsTheApp(quitSignals);
            ::raise(SIGTERM);
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(QuitSignals, AProcessThatHoldsNothingEndsOnItsFirstSignalOrOnOneThatCameBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            installAsTheApp(quitSignals);
            quitSignals.endAtOnce();
            ::raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            installAsTheApp(quitSignals);
            ::raise(SIGTERM);
            quitSignals.endAtOnce();
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(QuitSignals, ASignalIgnoredWhenTheAppStartedStaysIgnored)
{
    const DefaultQuitSignals defaults;
    // As under nohup.
    ::signal(SIGHUP, SIG_IGN);
    {
        QuitSignals quitSignals;
        QSignalSpy received(&quitSignals, &QuitSignals::received);
        ASSERT_TRUE(quitSignals.install());
        EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
        test::deliverQueuedEvents();
        EXPECT_EQ(received.size(), 1);
        EXPECT_EQ(received.takeFirst().at(0).toInt(), SIGTERM);
    }
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
}

} // namespace
} // namespace plumbrook
