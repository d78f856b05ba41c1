#pragma once

#include "platform/speech/SpeechPlatform.h"

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace plumbrook {

/**
 * The one dictation engine that every voice field shares. A field installs its
 * text and stop handlers, calls requestAuthorization() when its press begins
 * and stopRecording() when the press ends.
 *
 * Lives on the UI thread and is used only there: decoding runs on the platform
 * recognizer's worker, but results, stops and the handlers' calls all happen
 * on this object's thread. A result still on its way when recording stops is
 * dropped.
 */
class SpeechRecognizer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    // Receives the whole transcription so far, partial or final.
    using TextHandler = std::function<void(const QString &text)>;
    // Told when a dictation ends by the recognizer's own decision (final result or error).
    using StopHandler = std::function<void()>;

    static constexpr int tapBufferFrames = 1024;

    // Recognises en-US with pocketsphinx from the default microphone.
    explicit SpeechRecognizer(QObject *parent = nullptr);
    explicit SpeechRecognizer(SpeechPlatform platform, QObject *parent = nullptr);
    ~SpeechRecognizer() override;

    // Null when the platform has no recognizer for en-US.
    PlatformSpeechRecognizer *speechRecognizer() const { return m_speechRecognizer.get(); }
    AudioEngine &audioEngine() const { return *m_audioEngine; }
    // Replaced at every start, never cleared.
    const std::shared_ptr<SpeechRecognitionRequest> &recognitionRequest() const { return m_recognitionRequest; }
    // Cancelled and cleared at every start and stop.
    const std::shared_ptr<SpeechRecognitionTask> &recognitionTask() const { return m_recognitionTask; }

    const TextHandler &textHandler() const { return m_textHandler; }
    void setTextHandler(TextHandler handler)
    {
        m_textHandler = std::move(handler);
        ++m_handlersGeneration;
    }
    const StopHandler &onStopped() const { return m_onStopped; }
    void setOnStopped(StopHandler handler)
    {
        m_onStopped = std::move(handler);
        ++m_handlersGeneration;
    }
    // Grows with every change of the handlers: a field that installed them can tell whether
    // they are still its own before it ends a dictation that another field may have taken over.
    quint64 handlersGeneration() const { return m_handlersGeneration; }

    // The handlers as JavaScript functions, (text) => {} and () => {}; anything not callable removes one.
    Q_INVOKABLE void installHandlers(const QJSValue &textHandler, const QJSValue &onStopped);
    Q_INVOKABLE void clearTextHandler() { setTextHandler(nullptr); }

    // Answers on a later turn of the event loop; an authorized answer starts recording
    // unless stopRecording() came first.
    Q_INVOKABLE void requestAuthorization();
    // Why a dictation cannot start on this machine now (no recognizer, no microphone, refused),
    // in the words the debug console uses; none when it can.
    std::optional<QString> unavailableReason() const;
    // Starts capture and recognition at once; requestAuthorization() is the way in.
    std::optional<SpeechError> startRecording();
    Q_INVOKABLE void stopRecording();

    // The engine runs with the tap installed (and a task is set when there is a recognizer).
    bool isRecording() const;

    void speechRecognizerAvailabilityDidChange(bool available);

private:
    void handleAuthorization(SpeechAuthorizationStatus status, quint64 ticket);
    void handleResult(const std::optional<SpeechRecognitionResult> &result,
                      const std::optional<SpeechError> &error);
    void onInputEnded(const QString &errorMessage);
    // The stop steps: engine, tap, request, task.
    void endCapture();

    const std::unique_ptr<PlatformSpeechRecognizer> m_speechRecognizer;
    std::shared_ptr<SpeechRecognitionRequest> m_recognitionRequest;
    std::shared_ptr<SpeechRecognitionTask> m_recognitionTask;
    const std::unique_ptr<AudioEngine> m_audioEngine;
    TextHandler m_textHandler;
    StopHandler m_onStopped;
    quint64 m_handlersGeneration = 0;

    SpeechAuthorizer m_authorize;
    quint64 m_lastAuthorizationTicket = 0;
    quint64 m_pendingAuthorizationTicket = 0; // 0: no start awaited
};

} // namespace plumbrook
