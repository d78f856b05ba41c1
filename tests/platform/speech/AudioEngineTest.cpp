/*
 * Tests AudioEngine over a FakeAudioSource that the engine owns; the fixture keeps a raw pointer
 * so tests can push audio and read the fake's state. A tap installed with a frame count receives
 * PCM buffers of that many frames, and end messages, which the fixture records in buffers and
 * endings.
 */
#include "platform/speech/AudioEngine.h"

#include "FakeSpeechPlatform.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using testing::FakeAudioSource;

class AudioEngineTest : public ::testing::Test
{
protected:
    AudioEngineTest()
    {
        auto owned = std::make_unique<FakeAudioSource>();
        source = owned.get();
        engine = std::make_unique<AudioEngine>(std::move(owned));
    }

    // Installs a 1024-frame tap that records each buffer and each end message, then starts the
    // engine. A failed ASSERT returns only from this helper.
    void tapAndStart()
    {
        SpeechError error;
        ASSERT_TRUE(engine->installTap(
            1024, [this](const PcmBuffer &b) { buffers.push_back(b); },
            [this](const QString &message) { endings.push_back(message); }, error));
        ASSERT_TRUE(engine->start(error));
    }

    // Points into the engine's own source, so it is valid only while engine lives.
    FakeAudioSource *source = nullptr;
    std::unique_ptr<AudioEngine> engine;
    std::vector<PcmBuffer> buffers;
    QStringList endings;
};

TEST_F(AudioEngineTest, TapReceivesEveryFrameInOrderInBuffersOfItsSize)
{
    tapAndStart();
    PcmBuffer sent;
    // Frames arrive as 300, 1500, 800 and 1. After 1800 one 1024-frame buffer is out with 776
    // left. After 2600 a second is out with 552 left. The last frame makes 553, which only stop
    // hands over.
    for (int frames : {300, 1500, 800, 1}) {
        PcmBuffer audio(frames * speechBytesPerFrame, '\0');
        for (int i = 0; i < frames; ++i)
            qToLittleEndian(qint16(sent.size() / 2 + i), audio.data() + 2 * i);
        sent += audio;
        source->push(audio);
    }
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].size(), 1024 * speechBytesPerFrame);
    EXPECT_EQ(buffers[1].size(), 1024 * speechBytesPerFrame);

    // Stopping hands over the last, shorter buffer.
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(source->running);
    ASSERT_EQ(buffers.size(), 3u);
    PcmBuffer received;
    for (const auto &b : buffers)
        received += b;
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(endings.isEmpty());
}

TEST_F(AudioEngineTest, RefusesASecondTapUntilTheFirstIsRemoved)
{
    tapAndStart();
    SpeechError error;
    // While one tap is installed a second is refused with a message; after removeTap the same call
    // succeeds.
    EXPECT_FALSE(engine->installTap(1024, [](const PcmBuffer &) {}, {}, error));
    EXPECT_FALSE(error.message.isEmpty());

    engine->removeTap();
    error = {};
    EXPECT_TRUE(engine->installTap(1024, [](const PcmBuffer &) {}, {}, error));
}

TEST_F(AudioEngineTest, InputThatEndsFlushesThenTellsTheTap)
{
    tapAndStart();
    // 100 frames, fewer than the tap's 1024, are handed over as one short buffer before the end
    // message.
    source->pushFrames(100);
    source->end(QStringLiteral("device unplugged"));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(source->running);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].size(), 100 * speechBytesPerFrame);
    EXPECT_EQ(endings, QStringList{QStringLiteral("device unplugged")});
}

TEST_F(AudioEngineTest, SourceThatCannotStartLeavesTheEngineStopped)
{
    // The fake fails start with this text as the error message.
    source->startFailure = QStringLiteral("busy");
    SpeechError error;
    EXPECT_FALSE(engine->start(error));
    EXPECT_EQ(error.message, QStringLiteral("busy"));
    EXPECT_FALSE(engine->isRunning());
}

// Audio pushed with no tap installed, and audio pushed after stop, both reach no buffer.
TEST_F(AudioEngineTest, AudioWithoutATapOrAfterStopGoesNowhere)
{
    SpeechError error;
    ASSERT_TRUE(engine->start(error));
    source->pushFrames(2048);
    tapAndStart();
    engine->stop();
    source->pushFrames(2048);
    EXPECT_TRUE(buffers.empty());
}

} // namespace
} // namespace plumbrook
