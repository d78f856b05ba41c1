/*
 * Runs one recognition. run() on the worker starts a session, feeds it each batch taken from the
 * request, and posts partial results, a final result or an error. Each post queues deliver() onto
 * the context object's thread. m_cancelled is atomic and is read by the worker, while m_state
 * changes only in cancel() and deliver() and gates the handler. A final result or an error sets
 * Finished, so the handler sees at most one of them.
 */
#include "platform/speech/SpeechRecognitionTask.h"

#include <QMetaObject>

namespace plumbrook {

SpeechRecognitionTask::SpeechRecognitionTask(std::shared_ptr<SpeechRecognitionRequest> request,
                                             ResultHandler handler, QObject *context)
    : m_request(std::move(request)), m_handler(std::move(handler)), m_context(context)
{
}

void SpeechRecognitionTask::cancel()
{
    // Only a running task becomes Cancelled; a Finished task keeps its state.
    if (m_state == State::Running)
        m_state = State::Cancelled;
    m_cancelled = true;
    // Wakes a worker blocked in takeAudio so that it sees m_cancelled and leaves its loop.
    m_request->wake();
}

void SpeechRecognitionTask::run(RecognitionBackend &backend)
{
    if (m_cancelled)
        return;
    SpeechError startError;
    const std::unique_ptr<RecognitionSession> session = backend.startSession(startError);
    if (!session) {
        post(std::nullopt, startError);
        return;
    }
    QString reported;
    while (const std::optional<PcmBuffer> audio = m_request->takeAudio(m_cancelled)) {
        const DecodeStep step = session->process(*audio);
        // Checked again after decoding because cancel may arrive during process(); nothing more is
        // posted.
        if (m_cancelled)
            return;
        if (step.error) {
            post(std::nullopt, step.error);
            return;
        }
        if (step.utteranceEnded) {
            postFinal(step.hypothesis);
            return;
        }
        // Partial results skip empty and repeated hypotheses: if two batches both decode to "hel",
        // only one partial is posted.
        if (m_request->shouldReportPartialResults() && !step.hypothesis.isEmpty()
            && step.hypothesis != reported) {
            reported = step.hypothesis;
            post(SpeechRecognitionResult{reported, false}, std::nullopt);
        }
    }
    // takeAudio also returns nothing on cancellation, and that case must not finish the session as
    // if the audio had ended.
    if (m_cancelled)
        return;
    const DecodeStep step = session->finish();
    if (step.error)
        post(std::nullopt, step.error);
    else
        postFinal(step.hypothesis);
}

void SpeechRecognitionTask::postFinal(const QString &transcription)
{
    // Like the platform service, silence is an error rather than an empty result.
    if (transcription.isEmpty())
        post(std::nullopt, SpeechError{QStringLiteral("No speech detected")});
    else
        post(SpeechRecognitionResult{transcription, true}, std::nullopt);
}

void SpeechRecognitionTask::post(const std::optional<SpeechRecognitionResult> &result,
                                 const std::optional<SpeechError> &error)
{
    if (m_cancelled)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [self = shared_from_this(), result, error] { self->deliver(result, error); },
        Qt::QueuedConnection);
}

void SpeechRecognitionTask::deliver(const std::optional<SpeechRecognitionResult> &result,
                                    const std::optional<SpeechError> &error)
{
    // Drops deliveries that were queued before a cancel or after the final result.
    if (m_state != State::Running)
        return;
    if (error || (result && result->isFinal))
        m_state = State::Finished;
    m_handler(result, error);
}

} // namespace plumbrook
