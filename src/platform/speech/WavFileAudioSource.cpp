/*
 * Reads a whole WAV file on start and checks its format chunk. It then emits the PCM data in fixed
 * blocks from a zero-interval timer until the data runs out, and fires streamEnded with an empty
 * message. parseWav walks the RIFF chunks in file order, so the format chunk must come before the
 * data chunk. stop only halts the timer, and a later start rereads the file from the beginning.
 */
#include "platform/speech/WavFileAudioSource.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace plumbrook {

namespace {

// 1024 frames of 2 bytes each gives 2048 bytes, which is 64 ms of audio at 16 kHz.
constexpr qsizetype blockBytes = 1024 * speechBytesPerFrame;

quint32 readU32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 readU16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

PcmBuffer fail(SpeechError &error, const QString &message)
{
    error.message = message;
    return {};
}

} // namespace

WavFileAudioSource::WavFileAudioSource(QString path, QObject *parent)
    : AudioSource(parent), m_path(std::move(path))
{
    // A zero interval fires on each pass of the event loop, so playback runs as fast as the loop
    // turns while other events still get through.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &WavFileAudioSource::emitNextBlock);
}

PcmBuffer WavFileAudioSource::parseWav(const QByteArray &file, SpeechError &error)
{
    // The 12-byte RIFF header is "RIFF", a 4-byte size that is not checked, and then "WAVE".
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return fail(error, QStringLiteral("Not a WAV file"));

    bool formatSeen = false;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        // Each chunk header is a 4-byte id followed by a 4-byte little-endian body length.
        const qsizetype declared = readU32(file, at + 4);
        const qsizetype body = at + 8;
        // Streamed files leave the size open; take what is there.
        const qsizetype size = std::min(declared, file.size() - body);
        if (id == "fmt ") {
            if (size < 16)
                return fail(error, QStringLiteral("Damaged WAV format chunk"));
            const quint16 encoding = readU16(file, body);
            const quint16 channels = readU16(file, body + 2);
            const quint32 rate = readU32(file, body + 4);
            const quint16 bits = readU16(file, body + 14);
            // Format tag 1 means integer PCM; anything else, or any other rate, channel count or
            // sample width, is refused rather than converted.
            if (encoding != 1 || channels != 1 || rate != speechSampleRate || bits != 16) {
                return fail(error, QStringLiteral("WAV audio must be 16 kHz mono 16-bit PCM, not %1 Hz, %2 channel(s), %3-bit, encoding %4")
                                       .arg(rate)
                                       .arg(channels)
                                       .arg(bits)
                                       .arg(encoding));
            }
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen)
                return fail(error, QStringLiteral("WAV data comes before its format"));
            // An odd trailing byte is cut so that the buffer holds whole frames: a 1001-byte data
            // chunk yields 1000 bytes.
            return file.mid(body, size - size % speechBytesPerFrame);
        }
        // For example, a 3-byte chunk at offset 12 takes 8 + 3 bytes plus one pad byte, so the
        // next chunk starts at 24.
        at = body + size + (size % 2); // chunks are padded to an even length
    }
    return fail(error, formatSeen ? QStringLiteral("WAV file has no audio data")
                                  : QStringLiteral("WAV file has no format chunk"));
}

bool WavFileAudioSource::isDeviceAvailable() const
{
    return QFileInfo(m_path).isFile();
}

bool WavFileAudioSource::start(SpeechError &error)
{
    // A start during playback does nothing and does not rewind.
    if (m_timer.isActive())
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        error.message = QStringLiteral("Cannot open ") + m_path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    SpeechError parseError;
    m_audio = parseWav(file.readAll(), parseError);
    // Failure is judged by the message, not by an empty result, because a zero-length data chunk
    // parses to empty audio with no error.
    if (!parseError.message.isEmpty()) {
        error.message = m_path + QStringLiteral(": ") + parseError.message;
        return false;
    }
    m_position = 0;
    m_timer.start();
    return true;
}

void WavFileAudioSource::stop()
{
    m_timer.stop();
}

void WavFileAudioSource::emitNextBlock()
{
    // With empty audio, the first tick lands here, so the stream ends without emitting any audio.
    if (m_position >= m_audio.size()) {
        m_timer.stop();
        Q_EMIT streamEnded(QString());
        return;
    }
    // The last block may be shorter: 5000 bytes are emitted as 2048, 2048 and 904.
    const PcmBuffer block = m_audio.mid(m_position, blockBytes);
    m_position += block.size();
    Q_EMIT audioCaptured(block);
}

} // namespace plumbrook
