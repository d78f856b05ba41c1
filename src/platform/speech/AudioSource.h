#pragma once

#include "platform/speech/SpeechTypes.h"

#include <QObject>

namespace plumbrook {

/**
 * Where the audio engine's input comes from. Lives on the engine's thread and
 * emits audio in the speech format (16 kHz mono 16-bit).
 */
class AudioSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // There is something to capture from (a device, a file).
    virtual bool isDeviceAvailable() const = 0;
    virtual bool start(SpeechError &error) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void audioCaptured(const plumbrook::PcmBuffer &audio);
    // The input ended by itself: the end of a file, or a device that failed (message not empty).
    void streamEnded(const QString &errorMessage);
};

} // namespace plumbrook
