/*
 * Fakes for the speech tests. FakeAudioSource starts unless told to fail and pushes zeroed frames
 * carrying a mark. FakeRecognitionBackend hands out sessions that replay scripted decode steps and
 * records the audio they were given. The backend's mutex guards all of its state, shared between
 * the test and its sessions. Its condition variable is notified after each process call and each
 * session's end, so tests can wait on either. spinUntil pumps the Qt event loop until a condition
 * holds, and SpeechLog collects plumbrook.speech messages while it lives.
 */
#include "FakeSpeechPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QtEndian>

namespace plumbrook::testing {

bool FakeAudioSource::start(SpeechError &error)
{
    // A non-empty startFailure makes start fail with that message, leaving starts and running
    // unchanged.
    if (!startFailure.isEmpty()) {
        error.message = startFailure;
        return false;
    }
    ++starts;
    running = true;
    return true;
}

void FakeAudioSource::pushFrames(int frames, qint16 mark)
{
    // Every byte is zero except the first sample, which carries mark in little-endian order. The
    // size is computed in qsizetype rather than int.
    PcmBuffer audio(qsizetype(frames) * speechBytesPerFrame, '\0');
    qToLittleEndian(mark, audio.data());
    push(audio);
}

class FakeRecognitionBackend::Session final : public RecognitionSession
{
public:
    explicit Session(FakeRecognitionBackend &owner) : m_owner(owner) {}
    // Counts the session closed under the lock, then wakes waitUntilSessionsEnded after releasing
    // it.
    ~Session() override
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            --m_owner.m_openSessions;
        }
        m_owner.m_called.notify_all();
    }
    DecodeStep process(const PcmBuffer &audio) override { return m_owner.nextStep(audio); }
    DecodeStep finish() override { return m_owner.finishStep(); }

private:
    // A reference only, so the backend must outlive every session it started.
    FakeRecognitionBackend &m_owner;
};

FakeRecognitionBackend::FakeRecognitionBackend(QString locale) : m_locale(std::move(locale)) {}

void FakeRecognitionBackend::script(std::vector<DecodeStep> steps)
{
    std::lock_guard lock(m_mutex);
    m_steps.insert(m_steps.end(), steps.begin(), steps.end());
}

void FakeRecognitionBackend::setFinishStep(DecodeStep step)
{
    std::lock_guard lock(m_mutex);
    m_finish = std::move(step);
}

void FakeRecognitionBackend::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void FakeRecognitionBackend::setStartFailure(QString message)
{
    std::lock_guard lock(m_mutex);
    m_startFailure = std::move(message);
}

int FakeRecognitionBackend::processCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_processCalls;
}

bool FakeRecognitionBackend::waitForProcessCalls(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for rechecks the count after each wake and returns false if it is
    // still short when the timeout ends.
    return m_called.wait_for(lock, timeout, [&] { return m_processCalls >= count; });
}

bool FakeRecognitionBackend::waitUntilSessionsEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_called.wait_for(lock, timeout, [&] { return m_openSessions == 0; });
}

std::vector<PcmBuffer> FakeRecognitionBackend::processed() const
{
    std::lock_guard lock(m_mutex);
    return m_processed;
}

bool FakeRecognitionBackend::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_available;
}

std::unique_ptr<RecognitionSession> FakeRecognitionBackend::startSession(SpeechError &error)
{
    std::lock_guard lock(m_mutex);
    if (!m_startFailure.isEmpty()) {
        error.message = m_startFailure;
        return nullptr;
    }
    // The carried hypothesis is cleared only here, so each session starts without one.
    m_lastHypothesis.clear();
    ++m_openSessions;
    return std::make_unique<Session>(*this);
}

DecodeStep FakeRecognitionBackend::nextStep(const PcmBuffer &audio)
{
    // Once the script runs out, each step repeats the last scripted hypothesis with the step's
    // other fields left at their defaults.
    DecodeStep step;
    {
        std::lock_guard lock(m_mutex);
        ++m_processCalls;
        m_processed.push_back(audio);
        if (m_steps.empty()) {
            step.hypothesis = m_lastHypothesis;
        } else {
            step = m_steps.front();
            m_steps.pop_front();
            m_lastHypothesis = step.hypothesis;
        }
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    m_called.notify_all();
    return step;
}

DecodeStep FakeRecognitionBackend::finishStep()
{
    std::lock_guard lock(m_mutex);
    // Unless a finish step was set, finish gives the last hypothesis with the second field true
    // and the third empty.
    return m_finish.value_or(DecodeStep{m_lastHypothesis, true, {}});
}

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // done is checked before the deadline, so a condition already true returns true even with no
    // time left. Each round otherwise processes events for up to 10 ms and sleeps 1 ms.
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

namespace {

QStringList g_lines;
QtMessageHandler g_previous = nullptr;

// Messages of any other category go on to the handler that was installed before, if there was one.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "plumbrook.speech") == 0)
        g_lines.append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

} // namespace

// The collected lines and the previous handler are globals, so only one SpeechLog should be live
// at a time; each new one clears what an earlier one collected.
SpeechLog::SpeechLog()
{
    g_lines.clear();
    g_previous = qInstallMessageHandler(collect);
}

SpeechLog::~SpeechLog()
{
    qInstallMessageHandler(g_previous);
}

QStringList SpeechLog::lines() const
{
    return g_lines;
}

} // namespace plumbrook::testing
