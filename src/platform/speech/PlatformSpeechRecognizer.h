#pragma once

#include "platform/speech/SpeechRecognitionTask.h"

#include <QObject>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace plumbrook {

/**
 * Our stand-in for the platform speech recognizer of one locale: starts
 * recognition tasks on a worker thread of its own and delivers their results
 * on its own thread.
 */
class PlatformSpeechRecognizer final : public QObject
{
    Q_OBJECT

public:
    // Null when the backend does not recognise that locale.
    static std::unique_ptr<PlatformSpeechRecognizer> create(const QString &localeIdentifier,
                                                            std::shared_ptr<RecognitionBackend> backend);
    // Cancels the tasks and waits for the worker to let go of them.
    ~PlatformSpeechRecognizer() override;

    // Asks the backend, and tells availabilityChanged when the answer differs from the last one.
    bool isAvailable();

    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechRecognitionRequest> request, SpeechRecognitionTask::ResultHandler handler);

Q_SIGNALS:
    void availabilityChanged(bool available);

private:
    explicit PlatformSpeechRecognizer(std::shared_ptr<RecognitionBackend> backend);
    void refreshAvailability();

    const std::shared_ptr<RecognitionBackend> m_backend;
    bool m_available;
    std::vector<std::weak_ptr<SpeechRecognitionTask>> m_tasks;
    QThreadPool m_worker; // last: it is drained before the rest goes
};

} // namespace plumbrook
