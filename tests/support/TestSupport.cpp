#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>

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
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void resetDocuments()
{
    QDir documents(home() + QStringLiteral("/Documents"));
    documents.removeRecursively();
    QDir().mkpath(documents.path());
}

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("PLUMBROOK_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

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
    QTimer::singleShot(delay, QCoreApplication::instance(), [window = QPointer<QQuickWindow>(window), path] {
        const bool saved = window && window->grabWindow().save(path);
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

LogCapture::LogCapture()
{
    QMutexLocker locker(&g_captureMutex);
    g_capture = this;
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
        if (type != QtDebugMsg && type != QtInfoMsg)
            g_capture->m_warnings.append(message);
    }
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
    return int(m_messages.count(message));
}

} // namespace plumbrook::test
