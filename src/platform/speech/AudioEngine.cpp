/*
 * Sits between one AudioSource and at most one tap: audio captured while running is appended to a
 * pending buffer and cut into tap-sized pieces. stop() and an ended stream both hand over the
 * remaining whole frames before clearing. start() and stop() do nothing when already in that
 * state, tracked by m_running.
 */
#include "platform/speech/AudioEngine.h"

namespace plumbrook {

AudioEngine::AudioEngine(std::unique_ptr<AudioSource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    connect(m_source.get(), &AudioSource::audioCaptured, this, &AudioEngine::onAudio);
    connect(m_source.get(), &AudioSource::streamEnded, this, &AudioEngine::onStreamEnded);
}

AudioEngine::~AudioEngine()
{
    // Disconnecting first keeps the source's stop from calling back into an engine being
    // destroyed.
    m_source->disconnect(this);
    m_source->stop();
}

bool AudioEngine::isInputAvailable() const
{
    return m_source->isDeviceAvailable();
}

bool AudioEngine::installTap(int bufferFrames, Tap tap, EndHandler onEnd, SpeechError &error)
{
    if (m_tap) {
        error.message = QStringLiteral("A tap is already installed on the audio input");
        return false;
    }
    if (bufferFrames <= 0 || !tap) {
        error.message = QStringLiteral("A tap needs a handler and a buffer size");
        return false;
    }
    m_tap = std::move(tap);
    m_onEnd = std::move(onEnd);
    // The size is kept in bytes as a whole number of frames, so every piece ends on a frame
    // boundary.
    m_bufferBytes = qsizetype(bufferFrames) * speechBytesPerFrame;
    m_pending.clear();
    return true;
}

void AudioEngine::removeTap()
{
    m_tap = nullptr;
    m_onEnd = nullptr;
    m_pending.clear();
}

bool AudioEngine::start(SpeechError &error)
{
    if (m_running)
        return true;
    if (!m_source->start(error))
        return false;
    m_running = true;
    return true;
}

void AudioEngine::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_source->stop();
    flush();
}

void AudioEngine::onAudio(const PcmBuffer &audio)
{
    if (!m_running || !m_tap)
        return;
    m_pending.append(audio);
    // Take each buffer out before the tap runs: the tap may stop the engine or remove itself.
    while (m_tap && m_pending.size() >= m_bufferBytes) {
        const PcmBuffer buffer = m_pending.left(m_bufferBytes);
        m_pending.remove(0, m_bufferBytes);
        // The copy keeps the callable alive if it calls removeTap(), which would otherwise destroy
        // it mid-call.
        const Tap tap = m_tap;
        tap(buffer);
    }
}

void AudioEngine::onStreamEnded(const QString &errorMessage)
{
    if (!m_running)
        return;
    // Marked stopped before the end handler runs, so the handler sees a stopped engine.
    m_running = false;
    m_source->stop();
    flush();
    if (const EndHandler onEnd = m_onEnd)
        onEnd(errorMessage);
}

void AudioEngine::flush()
{
    // Drops a trailing partial frame: were a frame 2 bytes, 3 pending bytes hand over 2 and
    // discard 1.
    const qsizetype whole = m_pending.size() - m_pending.size() % speechBytesPerFrame;
    if (m_tap && whole > 0) {
        const Tap tap = m_tap;
        tap(m_pending.left(whole));
    }
    m_pending.clear();
}

} // namespace plumbrook
