#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

/**
 * Ends the process, naming the case, when a case runs longer than its time limit: a binary run
 * whole as one CTest test (PLUMBROOK_TEST_CASE_TIMEOUT, in seconds) keeps the limit each of its
 * cases has when CTest runs it alone.
 */
class CaseTimeLimit final : public ::testing::EmptyTestEventListener
{
public:
    explicit CaseTimeLimit(std::chrono::seconds limit)
        : m_limit(limit)
    {
    }

    void OnTestProgramStart(const ::testing::UnitTest &) override { m_watchdog = std::thread([this] { watch(); }); }

    void OnTestStart(const ::testing::TestInfo &info) override
    {
        const std::lock_guard lock(m_mutex);
        m_case = std::string(info.test_suite_name()) + '.' + info.name();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const std::lock_guard lock(m_mutex);
        m_case.clear();
        m_changed.notify_all();
    }

    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopped) {
            if (m_case.empty()) {
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && !m_case.empty()
                       && std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "%s did not finish within %lld s\n", m_case.c_str(),
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_case;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_stopped = false;
};

} // namespace

// The one main of every test executable. Each test process runs offscreen on a fresh, private
// PLUMBROOK_HOME that is removed at exit, so test discovery works without a display and no test
// sees another's state. A test that restarts itself (test::rerunOnSameHome) hands its home to the
// second process in PLUMBROOK_TEST_HOME, and that one is kept. The report templates are read from
// the source tree, the app's plugins from the build tree.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<QTemporaryDir> fresh;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_TEST_HOME")) {
        fresh.emplace();
        if (!fresh->isValid())
            return 2;
        qputenv("PLUMBROOK_HOME", QFile::encodeName(fresh->path()));
    } else {
        qputenv("PLUMBROOK_HOME", qgetenv("PLUMBROOK_TEST_HOME"));
    }
    // Tests run from the build tree, away from where an installed app finds its report templates.
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_REPORT_RESOURCES"))
        qputenv("PLUMBROOK_REPORT_RESOURCES", PLUMBROOK_SOURCE_REPORT_DIR);
    // The app's plugins, where the build tree puts them.
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_PLUGIN_PATH"))
        qputenv("PLUMBROOK_PLUGIN_PATH", PLUMBROOK_BUILD_PLUGIN_DIR);

    // Widgets, as in the app: the photo library's file dialog falls back to them.
    // As in the app: the report's web engine needs shared OpenGL contexts, set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    ::testing::InitGoogleTest(&argc, argv);
    if (const int limit = qEnvironmentVariableIntValue("PLUMBROOK_TEST_CASE_TIMEOUT"); limit > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit(std::chrono::seconds(limit)));
    return RUN_ALL_TESTS();
}
