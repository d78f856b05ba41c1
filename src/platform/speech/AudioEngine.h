#pragma once

#include "platform/speech/AudioSource.h"

#include <functional>
#include <memory>

namespace plumbrook {

/**
 * Our stand-in for the platform audio engine: runs one audio source and hands
 * its audio to at most one tap, in buffers of the tap's size. Lives on one
 * thread; the tap and its end handler are called there.
 */
class AudioEngine final : public QObject
{
    Q_OBJECT

public:
    using Tap = std::function<void(const PcmBuffer &buffer)>;
    // The input ended by itself; the message says why when it failed.
    using EndHandler = std::function<void(const QString &errorMessage)>;

    explicit AudioEngine(std::unique_ptr<AudioSource> source, QObject *parent = nullptr);
    ~AudioEngine() override;

    AudioSource &source() const { return *m_source; }
    bool isInputAvailable() const;

    // Fails when a tap is already installed: the engine feeds one tap only.
    bool installTap(int bufferFrames, Tap tap, EndHandler onEnd, SpeechError &error);
    void removeTap();
    bool hasTap() const { return static_cast<bool>(m_tap); }

    bool start(SpeechError &error);
    // Hands the last, shorter buffer to the tap, then stops the input.
    void stop();
    bool isRunning() const { return m_running; }

private:
    void onAudio(const PcmBuffer &audio);
    void onStreamEnded(const QString &errorMessage);
    void flush();

    std::unique_ptr<AudioSource> m_source;
    Tap m_tap;
    EndHandler m_onEnd;
    qsizetype m_bufferBytes = 0;
    PcmBuffer m_pending;
    bool m_running = false;
};

} // namespace plumbrook
