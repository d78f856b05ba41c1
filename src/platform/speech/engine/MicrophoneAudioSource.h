#pragma once

#include "platform/speech/AudioSource.h"

#include <memory>

class QAudioSource;
class QIODevice;

namespace plumbrook {

/** The default audio input device, captured with QtMultimedia in the speech format. */
class MicrophoneAudioSource final : public AudioSource
{
    Q_OBJECT

public:
    explicit MicrophoneAudioSource(QObject *parent = nullptr);
    ~MicrophoneAudioSource() override;

    bool isDeviceAvailable() const override;
    bool start(SpeechError &error) override;
    void stop() override;

private:
    void readAvailable();
    void onStateChanged();

    std::unique_ptr<QAudioSource> m_input;
    QIODevice *m_device = nullptr;
};

} // namespace plumbrook
