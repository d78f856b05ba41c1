#pragma once

#include "platform/speech/AudioSource.h"

#include <QTimer>

namespace plumbrook {

/**
 * Plays a WAV file into the audio engine as if it were being captured: one
 * block per turn of the event loop, then the end of the stream. The file must
 * be PCM in the speech format (16 kHz mono 16-bit).
 */
class WavFileAudioSource final : public AudioSource
{
    Q_OBJECT

public:
    explicit WavFileAudioSource(QString path, QObject *parent = nullptr);

    // The PCM samples of a WAV file in the speech format; empty with error set otherwise.
    static PcmBuffer parseWav(const QByteArray &file, SpeechError &error);

    bool isDeviceAvailable() const override;
    bool start(SpeechError &error) override;
    void stop() override;

private:
    void emitNextBlock();

    const QString m_path;
    PcmBuffer m_audio;
    qsizetype m_position = 0;
    QTimer m_timer;
};

} // namespace plumbrook
