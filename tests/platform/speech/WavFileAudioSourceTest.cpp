/*
 * Tests WavFileAudioSource. A parameterised table feeds hand-built WAV bytes to parseWav() and
 * expects either exactly the PCM bytes or an error containing a given phrase; two further tests
 * play a real file or are refused one. The helpers assemble RIFF data from little-endian fields:
 * chunk() writes an id, a size and a body padded to even length, fmtChunk() a PCM format body, and
 * riff() the outer header. Because chunk() can declare a size other than its body's, cases can
 * model streamed files.
 */
#include "platform/speech/WavFileAudioSource.h"

#include "FakeSpeechPlatform.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// RIFF fields are little-endian, hence qToLittleEndian for both widths.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body, std::optional<quint32> declared = {})
{
    // declared replaces only the size field and the whole body is still written: 8 sample bytes
    // declared as 0xFFFFFFFF still write 8 bytes.
    QByteArray c = id + u32(declared.value_or(quint32(body.size()))) + body;
    // Odd bodies get one zero pad byte that the size leaves out: "abc" is declared as 3 but takes
    // 4 bytes.
    if (body.size() % 2)
        c.append('\0');
    return c;
}

QByteArray fmtChunk(quint32 rate = 16000, quint16 channels = 1, quint16 bits = 16, quint16 encoding = 1)
{
    // Bytes per frame: 1 channel × 16 bits / 8 = 2, so the byte rate at 16000 Hz is 32000.
    const quint16 align = channels * bits / 8;
    return chunk("fmt ", u16(encoding) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits));
}

QByteArray riff(const QByteArray &chunks)
{
    // The RIFF size counts the 4-byte "WAVE" tag plus every chunk.
    return "RIFF" + u32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// Eight bytes, so they form whole 16-bit samples.
const QByteArray samples = QByteArray::fromHex("0100feff7f0080ff");

struct WavCase
{
    const char *name;
    QByteArray file;
    QByteArray expectedAudio; // empty: an error is expected
    const char *errorPart = "";
};

// Lets GoogleTest name a failing case instead of dumping its bytes.
void PrintTo(const WavCase &c, std::ostream *os)
{
    *os << c.name;
}

class WavParsing : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavParsing, ReadsSpeechFormatAndRejectsTheRest)
{
    SpeechError error;
    const PcmBuffer audio = WavFileAudioSource::parseWav(GetParam().file, error);
    if (GetParam().expectedAudio.isEmpty()) {
        EXPECT_TRUE(audio.isEmpty());
        EXPECT_TRUE(error.message.contains(QLatin1String(GetParam().errorPart))) << error.message.toStdString();
    } else {
        EXPECT_TRUE(error.message.isEmpty()) << error.message.toStdString();
        EXPECT_EQ(audio, GetParam().expectedAudio);
    }
}

// halfSampleAtEndDropped makes the data 9 bytes, and only the 8 forming whole samples come back.
// streamedDataSize declares far more than is present, yet the bytes that are there are returned.
// dataBeforeFormat is refused even though both chunks exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavParsing,
    ::testing::Values(
        WavCase{"plain", riff(fmtChunk() + chunk("data", samples)), samples},
        WavCase{"oddSizedChunkBeforeData", riff(fmtChunk() + chunk("LIST", "abc") + chunk("data", samples)), samples},
        WavCase{"streamedDataSize", riff(fmtChunk() + chunk("data", samples, 0xFFFFFFFFu)), samples},
        WavCase{"halfSampleAtEndDropped", riff(fmtChunk() + chunk("data", samples + "\x01")), samples},
        WavCase{"otherRate", riff(fmtChunk(22050) + chunk("data", samples)), {}, "22050 Hz"},
        WavCase{"stereo", riff(fmtChunk(16000, 2) + chunk("data", samples)), {}, "2 channel"},
        WavCase{"eightBit", riff(fmtChunk(16000, 1, 8) + chunk("data", samples)), {}, "8-bit"},
        WavCase{"floatEncoding", riff(fmtChunk(16000, 1, 16, 3) + chunk("data", samples)), {}, "encoding 3"},
        WavCase{"notRiff", QByteArray("OggS") + QByteArray(40, '\0'), {}, "Not a WAV file"},
        WavCase{"dataBeforeFormat", riff(chunk("data", samples) + fmtChunk()), {}, "before its format"},
        WavCase{"noData", riff(fmtChunk()), {}, "no audio data"},
        WavCase{"noFormat", riff(chunk("LIST", "abcd")), {}, "no format chunk"},
        WavCase{"shortFormat", riff(chunk("fmt ", "abcd") + chunk("data", samples)), {}, "Damaged"},
        WavCase{"truncatedHeader", QByteArray("RIFF\x10\0\0"), {}, "Not a WAV file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WavFileAudioSource, PlaysTheFileInBlocksThenEndsTheStream)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("speech.wav"));
    // 5000 frames of one repeated byte, enough that playback has to take more than one block.
    const QByteArray audio = QByteArray(5000 * speechBytesPerFrame, '\x11');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(riff(fmtChunk() + chunk("data", audio)));
    file.close();

    WavFileAudioSource source(path);
    EXPECT_TRUE(source.isDeviceAvailable());
    PcmBuffer played;
    int blocks = 0;
    std::optional<QString> ended;
    QObject::connect(&source, &AudioSource::audioCaptured, [&](const PcmBuffer &block) {
        played += block;
        ++blocks;
    });
    QObject::connect(&source, &AudioSource::streamEnded, [&](const QString &error) { ended = error; });

    SpeechError error;
    ASSERT_TRUE(source.start(error)) << error.message.toStdString();
    // Blocks are played through the event loop, so the test spins until streamEnded; an empty
    // message marks a normal end.
    ASSERT_TRUE(testing::spinUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, QString());
    EXPECT_EQ(played, audio);
    EXPECT_GT(blocks, 1);
}

// Both refusals come from start() itself: the missing file's message carries its path, and the
// stereo file's carries the parser's format complaint.
TEST(WavFileAudioSource, MissingOrForeignFileFailsToStartWithItsPath)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    WavFileAudioSource absent(missing);
    EXPECT_FALSE(absent.isDeviceAvailable());
    SpeechError error;
    EXPECT_FALSE(absent.start(error));
    EXPECT_TRUE(error.message.contains(missing));

    const QString stereo = dir.filePath(QStringLiteral("stereo.wav"));
    QFile file(stereo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(riff(fmtChunk(16000, 2) + chunk("data", samples)));
    file.close();
    WavFileAudioSource foreign(stereo);
    error = {};
    EXPECT_FALSE(foreign.start(error));
    EXPECT_TRUE(error.message.contains(QStringLiteral("2 channel")));
}

} // namespace
} // namespace plumbrook
