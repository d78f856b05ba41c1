/*
 * Runs one dictation at a time for whichever field installed the handlers. requestAuthorization()
 * reads the authorizer now but acts on a queued call, and that call records only if its ticket is
 * still the pending one. startRecording() opens a request, a task on the recognizer when there is
 * one, and an audio tap whose buffers feed the request. Results reach the text handler, and a
 * final result or an error calls the stop handler. endCapture() is the one teardown path, used by
 * stop, restart, failure, a finished result and destruction.
 */
#include "issues/SpeechRecognizer.h"

#include <QMetaObject>

namespace plumbrook {

namespace {

void say(const QString &line)
{
    qCInfo(lcSpeech).noquote() << line;
}

void reportScriptError(const QJSValue &returned)
{
    if (returned.isError())
        qCWarning(lcSpeech).noquote() << QStringLiteral("Dictation handler failed: ") + returned.toString();
}

} // namespace

SpeechRecognizer::SpeechRecognizer(QObject *parent) : SpeechRecognizer(SpeechPlatform::system(), parent)
{
}

SpeechRecognizer::SpeechRecognizer(SpeechPlatform platform, QObject *parent)
    : QObject(parent)
    , m_speechRecognizer(PlatformSpeechRecognizer::create(QStringLiteral("en-US"), std::move(platform.backend)))
    , m_audioEngine(std::make_unique<AudioEngine>(std::move(platform.audioSource)))
    , m_authorize(std::move(platform.authorize))
{
    // Without an injected authorizer, the real engine and recognizer are asked; the recognizer may
    // be null here.
    if (!m_authorize)
        m_authorize = [this] { return authorizeDictation(*m_audioEngine, m_speechRecognizer.get()); };
    // With no recognizer for the locale, no task is ever made and recording only captures audio.
    if (m_speechRecognizer) {
        connect(m_speechRecognizer.get(), &PlatformSpeechRecognizer::availabilityChanged, this,
                &SpeechRecognizer::speechRecognizerAvailabilityDidChange);
    }
}

SpeechRecognizer::~SpeechRecognizer()
{
    // Stops the microphone and cancels the task before the members their callbacks use are
    // destroyed.
    endCapture();
}

void SpeechRecognizer::installHandlers(const QJSValue &textHandler, const QJSValue &onStopped)
{
    // Both handlers are cleared and the generation bumped even when neither argument is callable,
    // so the field that installed the previous pair no longer owns the recognizer.
    m_textHandler = nullptr;
    m_onStopped = nullptr;
    ++m_handlersGeneration;
    if (textHandler.isCallable()) {
        // A script error is logged, not passed back into the result path.
        m_textHandler = [textHandler](const QString &text) {
            reportScriptError(textHandler.call({QJSValue(text)}));
        };
    }
    if (onStopped.isCallable())
        m_onStopped = [onStopped] { reportScriptError(onStopped.call()); };
}

void SpeechRecognizer::requestAuthorization()
{
    // Example: a press takes ticket 3. A quick release sets the pending ticket to 0, so the queued
    // handleAuthorization(Authorized, 3) finds 3 != 0 and does not record.
    const SpeechAuthorizationStatus status = m_authorize();
    const quint64 ticket = ++m_lastAuthorizationTicket;
    m_pendingAuthorizationTicket = ticket;
    QMetaObject::invokeMethod(
        this, [this, status, ticket] { handleAuthorization(status, ticket); }, Qt::QueuedConnection);
}

std::optional<QString> SpeechRecognizer::unavailableReason() const
{
    switch (m_authorize()) {
    case SpeechAuthorizationStatus::Authorized:
    case SpeechAuthorizationStatus::NotDetermined: // asking may still grant it
        return std::nullopt;
    case SpeechAuthorizationStatus::Denied:
        return QStringLiteral("Speech recognition authorization denied");
    case SpeechAuthorizationStatus::Restricted:
        return QStringLiteral("Speech recognition not available on this device");
    }
    return std::nullopt;
}

void SpeechRecognizer::handleAuthorization(SpeechAuthorizationStatus status, quint64 ticket)
{
    // Only the latest request, and only while no stop has come since, may start recording:
    // otherwise a quick tap would leave the microphone on with no press holding it.
    const bool awaited = ticket == m_pendingAuthorizationTicket;
    if (awaited)
        m_pendingAuthorizationTicket = 0;

    switch (status) {
    case SpeechAuthorizationStatus::Authorized:
        if (!awaited) {
            qCDebug(lcSpeech) << "Dictation ended before it was authorized; not recording";
            return;
        }
        if (const std::optional<SpeechError> error = startRecording())
            say(QStringLiteral("Failed to start recording: ") + error->message);
        return;
    case SpeechAuthorizationStatus::Denied:
        say(QStringLiteral("Speech recognition authorization denied"));
        return;
    case SpeechAuthorizationStatus::Restricted:
        say(QStringLiteral("Speech recognition not available on this device"));
        return;
    case SpeechAuthorizationStatus::NotDetermined:
        say(QStringLiteral("Speech recognition not yet authorized"));
        return;
    }
    say(QStringLiteral("Unknown authorization status"));
}

std::optional<SpeechError> SpeechRecognizer::startRecording()
{
    // A second start replaces the running capture: the engine feeds one tap only.
    endCapture();

    // A fresh request for each start, so buffers meant for an earlier request never reach this
    // one.
    auto request = std::make_shared<SpeechRecognitionRequest>();
    request->setShouldReportPartialResults(true);
    m_recognitionRequest = request;

    if (m_speechRecognizer) {
        m_recognitionTask = m_speechRecognizer->recognitionTask(
            request, [this](const auto &result, const auto &error) { handleResult(result, error); });
    }

    SpeechError error;
    // start() is tried only after installTap() succeeds; either failure leaves its message in
    // error.
    const bool started =
        m_audioEngine->installTap(
            tapBufferFrames,
            [this](const PcmBuffer &buffer) {
                if (m_recognitionRequest)
                    m_recognitionRequest->append(buffer);
            },
            [this](const QString &message) { onInputEnded(message); }, error)
        && m_audioEngine->start(error);
    if (!started) {
        // Leave nothing half-started: no task waiting for audio that will never come.
        endCapture();
        return error;
    }
    return std::nullopt;
}

void SpeechRecognizer::stopRecording()
{
    // Zeroing the pending ticket keeps a queued authorization from opening the microphone after
    // the press has ended.
    m_pendingAuthorizationTicket = 0;
    endCapture();
}

void SpeechRecognizer::endCapture()
{
    // Order: engine, tap, request, task. Every path calls this, including when nothing is running.
    m_audioEngine->stop();
    m_audioEngine->removeTap();
    if (m_recognitionRequest)
        m_recognitionRequest->endAudio();
    if (m_recognitionTask) {
        m_recognitionTask->cancel();
        m_recognitionTask.reset();
    }
}

bool SpeechRecognizer::isRecording() const
{
    // Without a recognizer, a running engine with its tap counts as recording.
    return m_audioEngine->isRunning() && m_audioEngine->hasTap()
        && (!m_speechRecognizer || m_recognitionTask);
}

void SpeechRecognizer::handleResult(const std::optional<SpeechRecognitionResult> &result,
                                    const std::optional<SpeechError> &error)
{
    // Copies: a handler may install new handlers while it runs.
    if (result && m_textHandler) {
        const TextHandler textHandler = m_textHandler;
        textHandler(result->bestTranscription);
    }
    // A partial result with no error stops here; only a final result or an error ends the
    // dictation.
    if (!error && (!result || !result->isFinal))
        return;
    if (error)
        say(QStringLiteral("Speech recognition ended: ") + error->message);
    if (m_onStopped) {
        const StopHandler onStopped = m_onStopped;
        onStopped();
    }
    endCapture();
}

void SpeechRecognizer::onInputEnded(const QString &errorMessage)
{
    if (!errorMessage.isEmpty())
        say(QStringLiteral("Audio capture ended: ") + errorMessage);
    // The task finishes what it has and reports a final result.
    if (m_recognitionRequest)
        m_recognitionRequest->endAudio();
}

void SpeechRecognizer::speechRecognizerAvailabilityDidChange(bool available)
{
    say(QStringLiteral("Speech recognizer availabilityDidChange ")
        + (available ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace plumbrook
