#pragma once

#include "platform/speech/AudioSource.h"
#include "platform/speech/RecognitionBackend.h"

#include "TestSupport.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace plumbrook::testing {

// Decoding steps for scripts: the hypothesis so far, the end of an utterance, a failure.
inline DecodeStep heard(const QString &hypothesis) { return {hypothesis, false, {}}; }
inline DecodeStep utteranceEnd(const QString &hypothesis) { return {hypothesis, true, {}}; }
inline DecodeStep decodeError(const QString &message) { return {{}, false, SpeechError{message}}; }

/** An audio source the test drives: it pushes audio and ends the stream by hand. */
class FakeAudioSource final : public AudioSource
{
    Q_OBJECT

public:
    bool deviceAvailable = true;
    QString startFailure; // when set, start() fails with it
    int starts = 0;
    bool running = false;

    bool isDeviceAvailable() const override { return deviceAvailable; }
    bool start(SpeechError &error) override;
    void stop() override { running = false; }

    void push(const PcmBuffer &audio) { Q_EMIT audioCaptured(audio); }
    // Pushes frames of silence; a frame's first sample carries `mark` so buffers can be told apart.
    void pushFrames(int frames, qint16 mark = 0);
    void end(const QString &errorMessage = {}) { Q_EMIT streamEnded(errorMessage); }
};

/**
 * A recognition engine with a script: each process() call answers with the
 * next scripted step (or repeats the last hypothesis), finish() with the last
 * hypothesis as final unless told otherwise. Thread-safe.
 */
class FakeRecognitionBackend final : public RecognitionBackend
{
public:
    explicit FakeRecognitionBackend(QString locale = QStringLiteral("en-US"));

    void script(std::vector<DecodeStep> steps);
    void setFinishStep(DecodeStep step);
    void setAvailable(bool available);
    void setStartFailure(QString message);

    int processCalls() const;
    // Waits (without turning the event loop) until every session this backend started has ended:
    // the worker has let go of its recognition tasks, so nothing more will be processed or posted.
    bool waitUntilSessionsEnded(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits (without turning the event loop) until process() has been entered `count` times in all.
    bool waitForProcessCalls(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every buffer that process() received, in order.
    std::vector<PcmBuffer> processed() const;

    QString localeIdentifier() const override { return m_locale; }
    bool isAvailable() const override;
    std::unique_ptr<RecognitionSession> startSession(SpeechError &error) override;

private:
    class Session;
    DecodeStep nextStep(const PcmBuffer &audio);
    DecodeStep finishStep();

    const QString m_locale;
    mutable std::mutex m_mutex;
    std::condition_variable m_called;
    std::deque<DecodeStep> m_steps;
    std::optional<DecodeStep> m_finish;
    QString m_lastHypothesis;
    bool m_available = true;
    QString m_startFailure;
    int m_processCalls = 0;
    int m_openSessions = 0;
    std::vector<PcmBuffer> m_processed;
};

// Turns the event loop until done() holds or the time is up.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
using test::deliverQueuedEvents;

/** Collects the lines written to the speech log category while it lives. */
class SpeechLog
{
public:
    SpeechLog();
    ~SpeechLog();
    SpeechLog(const SpeechLog &) = delete;
    SpeechLog &operator=(const SpeechLog &) = delete;

    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }
};

} // namespace plumbrook::testing
