/*
 * Wraps one recognition backend so that tasks decode on a single-thread pool while results and
 * availability changes reach this object's thread. recognitionTask wraps the caller's handler so
 * that an error re-checks availability before the handler sees it. It also tracks each task weakly
 * and queues the task's run on the worker. The destructor cancels live tasks and drains the pool
 * before the backend and the task list are released.
 */
#include "platform/speech/PlatformSpeechRecognizer.h"

#include <algorithm>

namespace plumbrook {

std::unique_ptr<PlatformSpeechRecognizer> PlatformSpeechRecognizer::create(
    const QString &localeIdentifier, std::shared_ptr<RecognitionBackend> backend)
{
    // A null backend or a locale mismatch yields null; for example, asking an en-US backend for
    // fr-FR returns null.
    if (!backend || backend->localeIdentifier() != localeIdentifier)
        return nullptr;
    return std::unique_ptr<PlatformSpeechRecognizer>(new PlatformSpeechRecognizer(std::move(backend)));
}

PlatformSpeechRecognizer::PlatformSpeechRecognizer(std::shared_ptr<RecognitionBackend> backend)
    : m_backend(std::move(backend)), m_available(m_backend->isAvailable())
{
    // One decoder at a time; tasks queue behind each other.
    m_worker.setMaxThreadCount(1);
}

PlatformSpeechRecognizer::~PlatformSpeechRecognizer()
{
    for (const auto &weak : m_tasks) {
        if (const auto task = weak.lock())
            task->cancel();
    }
    // Cancelling wakes any task blocked in takeAudio, and waiting then ensures that no job still
    // uses m_backend or posts to this object once it is gone.
    m_worker.waitForDone();
}

std::shared_ptr<SpeechRecognitionTask> PlatformSpeechRecognizer::recognitionTask(
    std::shared_ptr<SpeechRecognitionRequest> request, SpeechRecognitionTask::ResultHandler handler)
{
    refreshAvailability();
    // A failure may mean the model is gone or broken: tell availability first.
    auto checked = [this, handler = std::move(handler)](const auto &result, const auto &error) {
        if (error)
            refreshAvailability();
        handler(result, error);
    };
    auto task = std::shared_ptr<SpeechRecognitionTask>(
        new SpeechRecognitionTask(std::move(request), std::move(checked), this));
    // Pruning expired entries keeps the list from growing with every finished task.
    std::erase_if(m_tasks, [](const auto &weak) { return weak.expired(); });
    m_tasks.push_back(task);
    // The job captures its own shared_ptrs to the task and the backend, so both live as long as
    // the job even if the caller drops its handle.
    m_worker.start([task, backend = m_backend] { task->run(*backend); });
    return task;
}

bool PlatformSpeechRecognizer::isAvailable()
{
    refreshAvailability();
    return m_available;
}

void PlatformSpeechRecognizer::refreshAvailability()
{
    const bool available = m_backend->isAvailable();
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged(available);
}

} // namespace plumbrook
