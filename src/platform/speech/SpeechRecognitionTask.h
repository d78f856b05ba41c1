#pragma once

#include "platform/speech/RecognitionBackend.h"
#include "platform/speech/SpeechRecognitionRequest.h"

#include <QObject>

#include <functional>
#include <memory>

namespace plumbrook {

/**
 * One recognition over one request, decoded on the platform recognizer's
 * worker thread. Results reach the handler on the platform recognizer's
 * thread; after cancel() has run there, the handler is never called again,
 * so a result that was still on its way is dropped.
 */
class SpeechRecognitionTask final : public std::enable_shared_from_this<SpeechRecognitionTask>
{
public:
    // A partial or final result, or an error; each result carries the whole text so far.
    using ResultHandler = std::function<void(const std::optional<SpeechRecognitionResult> &result,
                                             const std::optional<SpeechError> &error)>;
    enum class State { Running, Finished, Cancelled };

    // Call on the platform recognizer's thread.
    void cancel();
    State state() const { return m_state; }
    const std::shared_ptr<SpeechRecognitionRequest> &request() const { return m_request; }

private:
    friend class PlatformSpeechRecognizer;

    SpeechRecognitionTask(std::shared_ptr<SpeechRecognitionRequest> request, ResultHandler handler,
                          QObject *context);

    // Worker thread.
    void run(RecognitionBackend &backend);
    void post(const std::optional<SpeechRecognitionResult> &result,
              const std::optional<SpeechError> &error);
    void postFinal(const QString &transcription);

    // Context thread.
    void deliver(const std::optional<SpeechRecognitionResult> &result,
                 const std::optional<SpeechError> &error);

    const std::shared_ptr<SpeechRecognitionRequest> m_request;
    const ResultHandler m_handler;
    QObject *const m_context; // outlives the worker's jobs
    std::atomic<bool> m_cancelled{false};
    State m_state = State::Running;
};

} // namespace plumbrook
