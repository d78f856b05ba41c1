#pragma once

#include "platform/speech/SpeechTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace plumbrook {

/**
 * Audio to recognise, appended by the capture side and taken by the
 * recognition task's worker. Thread-safe.
 */
class SpeechRecognitionRequest
{
public:
    void setShouldReportPartialResults(bool report) { m_reportPartialResults = report; }
    bool shouldReportPartialResults() const { return m_reportPartialResults; }

    // Audio appended after endAudio() is dropped.
    void append(const PcmBuffer &audio);
    void endAudio();
    bool isAudioEnded() const;

    // Worker side: waits for audio and returns all that is queued; nothing once the
    // audio has ended and been taken, or when interrupted.
    std::optional<PcmBuffer> takeAudio(const std::atomic<bool> &interrupted);
    // Wakes a waiting takeAudio() so that it sees its interruption.
    void wake();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    PcmBuffer m_queued;
    bool m_ended = false;
    std::atomic<bool> m_reportPartialResults{false};
};

} // namespace plumbrook
