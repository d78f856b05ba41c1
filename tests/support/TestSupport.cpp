/*
 * Helpers shared by the tests. They cover the process's home, rerunning the current test in a
 * child process on that home, and polling waits that keep the event loop turning. settle() waits
 * for a drawn frame, ScopedEnvironment puts back an environment variable, LogCapture collects Qt
 * messages, and PermissionsHold makes file permissions bind even for root. The only state shared
 * across threads is g_capture, which is read and written under g_captureMutex. The message handler
 * therefore never writes into a capture while it is being installed or removed.
 */
#include "TestSupport.h"

#include "platform/desktop/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace plumbrook::test {

namespace {
LogCapture *g_capture = nullptr;
QMutex g_captureMutex;
} // namespace

QString home()
{
    return qEnvironmentVariable("PLUMBROOK_HOME");
}

void useAppStyle()
{
    applyAppStyle();
}

void resetDocuments()
{
    // Removes the whole Documents folder and makes it again empty; mkpath also makes a missing
    // home.
    QDir documents(home() + QStringLiteral("/Documents"));
    documents.removeRecursively();
    QDir().mkpath(documents.path());
}

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("PLUMBROOK_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window)
        return;
    // Only once the screen has caught up; a picture is no check, so a timeout just takes it as it is.
    settle(window);
    QDir().mkpath(folder);
    window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Depth-first, parents before children, without the root itself. Example: root with children A
// (holding A1) and B gives A, A1, B.
QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        items.append(child);
        items.append(itemsUnder(child));
    }
    return items;
}

void screenshotAndQuit(QQuickWindow *window, const QString &path, std::chrono::milliseconds delay)
{
    // A window destroyed before the timer fires makes the exit code 1, as does a grab that cannot
    // be saved.
    QTimer::singleShot(delay, QCoreApplication::instance(), [window = QPointer<QQuickWindow>(window), path] {
        const bool saved = window && window->grabWindow().save(path);
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

// Read by the shared test main, which then keeps this home instead of making a fresh one.
constexpr char rerunHomeVariable[] = "PLUMBROOK_TEST_HOME";

bool isRerun()
{
    return qEnvironmentVariableIsSet(rerunHomeVariable);
}

namespace {

/** Starts the current test in `process`, on this process's home; false when there is no current test. */
bool startCurrentTestAgain(QProcess &process, QProcess::ProcessChannelMode channels)
{
    const ::testing::TestInfo *current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!current)
        return false;
    // For suite "TestMain" and case "X" this gives "--gtest_filter=TestMain.X".
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(current->test_suite_name()), QString::fromUtf8(current->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets this process's environment plus PLUMBROOK_TEST_HOME set to this home.
    environment.insert(QString::fromLatin1(rerunHomeVariable), home());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(channels);
    process.start(QCoreApplication::applicationFilePath(), {filter});
    return true;
}

} // namespace

void startRerunOnSameHome(QProcess &process)
{
    if (!startCurrentTestAgain(process, QProcess::MergedChannels))
        ADD_FAILURE() << "no test is running";
}

int rerunOnSameHome(std::chrono::milliseconds timeout)
{
    QProcess second;
    if (!startCurrentTestAgain(second, QProcess::ForwardedChannels))
        return -1;
    // On timeout the child is killed and waited for, so it does not outlive the call. A crash, a
    // timeout and having no current test all give -1.
    if (!second.waitForFinished(int(timeout.count()))) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero timeout. Each pass handles events for up to 5 ms, then sleeps 1 ms.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QFileDialog *shownFileDialog()
{
    QFileDialog *found = nullptr;
    waitUntil([&found] {
        const auto widgets = QApplication::topLevelWidgets();
        // With several visible file dialogs, the last one in topLevelWidgets() order is returned;
        // with none before the timeout, null.
        for (QWidget *widget : widgets) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

void expectDialogWithin(const QFileDialog *dialog, const QRect &area)
{
    const QRect frame = dialog->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << "the window " << area.width() << "x" << area.height() << "+" << area.x() << "+"
                                      << area.y() << ", the dialog " << frame.width() << "x" << frame.height() << "+"
                                      << frame.x() << "+" << frame.y();
    for (QPushButton *button : dialog->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>()) {
        EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
            << qPrintable(button->text()) << " is in view";
    }
}

void deliverQueuedEvents()
{
    // Queued events reach this thread in the order they were posted.
    bool delivered = false;
    QObject marker;
    // The lambda runs on this thread behind everything posted before it, so once it has run, all
    // of that has been delivered.
    QMetaObject::invokeMethod(&marker, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    if (!waitUntil([&delivered] { return delivered; }))
        ADD_FAILURE() << "the event loop did not reach the marker";
}

bool settle(QQuickWindow *window, std::chrono::milliseconds timeout)
{
    deliverQueuedEvents();
    // Swapped on the render thread, where there is one.
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    // A direct connection, with an atomic flag held by a shared pointer, because the slot may run
    // on the render thread while this thread polls the flag.
    const QMetaObject::Connection frame = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [drawn] { *drawn = true; }, Qt::DirectConnection);
    window->update();
    const bool shown = waitUntil([&drawn] { return drawn->load(); }, timeout);
    QObject::disconnect(frame);
    // Runs even after a timeout, delivering what the frame queued; the result only says whether a
    // frame was swapped.
    deliverQueuedEvents();
    return shown;
}

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name)
    , m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
{
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_previous)
        qputenv(m_name, *m_previous);
    else
        qunsetenv(m_name);
}

LogCapture::LogCapture()
{
    QMutexLocker locker(&g_captureMutex);
    g_capture = this;
    // The previous handler is kept both to pass each message on and to be put back by the
    // destructor.
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&g_captureMutex);
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker locker(&g_captureMutex);
    if (!g_capture)
        return;
    {
        QMutexLocker own(&g_capture->m_mutex);
        g_capture->m_messages.append(message);
        // Warnings, criticals and fatals also go to m_warnings; every message goes to m_messages.
        if (type != QtDebugMsg && type != QtInfoMsg)
            g_capture->m_warnings.append(message);
    }
    // Called while g_captureMutex is still held, so messages still reach the earlier output.
    if (g_capture->m_previous)
        g_capture->m_previous(type, context, message);
}

QStringList LogCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

QStringList LogCapture::warnings() const
{
    QMutexLocker locker(&m_mutex);
    return m_warnings;
}

bool LogCapture::contains(const QString &text) const
{
    QMutexLocker locker(&m_mutex);
    for (const QString &message : m_messages) {
        if (message.contains(text))
            return true;
    }
    return false;
}

int LogCapture::count(const QString &message) const
{
    QMutexLocker locker(&m_mutex);
    // Counts messages equal to `message`, whereas contains() matches any part of a message.
    return int(m_messages.count(message));
}

PermissionsHold::PermissionsHold()
{
    // Version 3 of the call uses two 32-bit words for each capability set.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0}; // 0: this thread
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    m_dropped = ::syscall(SYS_capset, &header, data) == 0;
    if (!m_dropped)
        ADD_FAILURE() << "the capabilities that pass by file permissions could not be dropped";
}

PermissionsHold::~PermissionsHold()
{
    if (!m_dropped)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    // Reads the current sets first so that only the effective words are put back, leaving
    // permitted and inheritable as they now are.
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    ::syscall(SYS_capset, &header, data);
}

} // namespace plumbrook::test
