/*
 * Opens the default input device in the speech format and forwards whatever its QIODevice has
 * ready as audioCaptured on each readyRead. An input that stops with an error is torn down and
 * reported once through streamEnded; a stop without an error emits nothing. A successful start
 * sets m_input and m_device together, and stop clears them together.
 */
#include "platform/speech/engine/MicrophoneAudioSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace plumbrook {

namespace {

QAudioFormat speechFormat()
{
    QAudioFormat format;
    format.setSampleRate(speechSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        // NoError maps to an empty string, so callers can treat an empty message as no failure.
        return {};
    case QAudio::OpenError:
        return QStringLiteral("The audio input could not be opened");
    case QAudio::IOError:
    case QAudio::UnderrunError:
        return QStringLiteral("The audio input stopped delivering audio");
    // FatalError falls through to the generic message below, as does any value the switch does not
    // name.
    case QAudio::FatalError:
        break;
    }
    return QStringLiteral("The audio input failed");
}

} // namespace

MicrophoneAudioSource::MicrophoneAudioSource(QObject *parent) : AudioSource(parent) {}

MicrophoneAudioSource::~MicrophoneAudioSource()
{
    // Stops a running capture before the unique_ptr destroys the input.
    if (m_input)
        m_input->stop();
}

bool MicrophoneAudioSource::isDeviceAvailable() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool MicrophoneAudioSource::start(SpeechError &error)
{
    // A second start keeps the input that is already running.
    if (m_input)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        error.message = QStringLiteral("No audio input device");
        return false;
    }
    const QAudioFormat format = speechFormat();
    // The format is refused rather than converted, because the speech layer takes only 16 kHz mono
    // 16-bit audio.
    if (!device.isFormatSupported(format)) {
        error.message = QStringLiteral("The audio input does not record 16 kHz mono 16-bit audio");
        return false;
    }
    m_input = std::make_unique<QAudioSource>(device, format);
    m_device = m_input->start();
    // start() can return a device and still report an error, so both are checked. describe()
    // returns an empty string for NoError with a null device, hence the fallback message.
    if (!m_device || m_input->error() != QAudio::NoError) {
        error.message = describe(m_input->error());
        if (error.message.isEmpty())
            error.message = QStringLiteral("The audio input could not be opened");
        m_input.reset();
        m_device = nullptr;
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &MicrophoneAudioSource::readAvailable);
    connect(m_input.get(), &QAudioSource::stateChanged, this, &MicrophoneAudioSource::onStateChanged);
    return true;
}

void MicrophoneAudioSource::stop()
{
    if (!m_input)
        return;
    // Disconnecting first means no readyRead or stateChanged reaches this object during or after
    // the teardown.
    m_input->disconnect(this);
    if (m_device)
        m_device->disconnect(this);
    m_input->stop();
    m_device = nullptr;
    // stop() may run inside one of the input's own signals.
    m_input.release()->deleteLater();
}

void MicrophoneAudioSource::readAvailable()
{
    const PcmBuffer audio = m_device->readAll();
    if (!audio.isEmpty())
        Q_EMIT audioCaptured(audio);
}

void MicrophoneAudioSource::onStateChanged()
{
    const QString message = describe(m_input->error());
    // Only a stop caused by an error ends the stream; every other state change, including a clean
    // stop, is ignored.
    if (m_input->state() != QAudio::StoppedState || message.isEmpty())
        return;
    stop();
    Q_EMIT streamEnded(message);
}

} // namespace plumbrook
