/*
 * Holds a mutex-guarded audio queue: the capture side appends to it and ends it, and the worker
 * drains it in takeAudio. takeAudio blocks on a condition variable until audio, the end of the
 * audio or an interruption arrives.
 */
#include "platform/speech/SpeechRecognitionRequest.h"

namespace plumbrook {

void SpeechRecognitionRequest::append(const PcmBuffer &audio)
{
    {
        std::lock_guard lock(m_mutex);
        // Empty buffers are dropped so that they never wake the worker with nothing to decode.
        if (m_ended || audio.isEmpty())
            return;
        m_queued.append(audio);
    }
    m_changed.notify_all();
}

void SpeechRecognitionRequest::endAudio()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool SpeechRecognitionRequest::isAudioEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::optional<PcmBuffer> SpeechRecognitionRequest::takeAudio(const std::atomic<bool> &interrupted)
{
    std::unique_lock lock(m_mutex);
    // Audio still queued after endAudio is handed out first; only an ended and empty queue returns
    // nothing.
    m_changed.wait(lock, [&] { return interrupted || m_ended || !m_queued.isEmpty(); });
    if (interrupted || m_queued.isEmpty())
        return std::nullopt;
    PcmBuffer audio;
    // Swapping moves the whole queue out and leaves it empty in a single step.
    audio.swap(m_queued);
    return audio;
}

void SpeechRecognitionRequest::wake()
{
    // Taking the lock orders the caller's interruption flag before the waiter's check.
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

} // namespace plumbrook
