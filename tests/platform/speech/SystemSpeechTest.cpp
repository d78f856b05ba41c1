// The real pieces of the speech layer: pocketsphinx with the installed model, and the microphone.
#include "platform/speech/engine/MicrophoneAudioSource.h"
#include "platform/speech/engine/PocketSphinxBackend.h"
#include "platform/speech/SpeechPlatform.h"
#include "platform/speech/WavFileAudioSource.h"

#include "SpokenWav.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(PocketSphinxBackend, InstalledModelDecodesSilenceToNothing)
{
    PocketSphinxBackend backend;
    EXPECT_EQ(backend.localeIdentifier(), QStringLiteral("en-US"));
    // The failure message prints the default model directory, so a missing install shows where it
    // was looked for.
    ASSERT_TRUE(backend.isAvailable()) << backend.defaultModelDirectory().toStdString();

    // Twice: the second session reuses the decoder the first one gave back.
    for (int round = 0; round < 2; ++round) {
        SpeechError error;
        auto session = backend.startSession(error);
        ASSERT_NE(session, nullptr) << error.message.toStdString();
        // Sixteen buffers of zero bytes: silence alone must never raise an error or end the
        // utterance.
        for (int i = 0; i < 16; ++i) {
            const DecodeStep step = session->process(PcmBuffer(2048, '\0'));
            EXPECT_FALSE(step.error.has_value());
            EXPECT_FALSE(step.utteranceEnded);
        }
        // finish() ends the utterance even after pure silence, and then the hypothesis is empty.
        const DecodeStep last = session->finish();
        EXPECT_FALSE(last.error.has_value());
        EXPECT_TRUE(last.utteranceEnded);
        EXPECT_EQ(last.hypothesis, QString());
    }
}

TEST(PocketSphinxBackend, SpeechThenSilenceEndsTheUtteranceWithWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("speech.wav"));
    // Four seconds of trailing silence from sox's pad effect give the decoder room to end the
    // utterance by itself.
    ASSERT_TRUE(testing::makeSpokenWav(QStringLiteral("crack in the north wall"), path,
                                       {QStringLiteral("pad"), QStringLiteral("0"), QStringLiteral("4")}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SpeechError error;
    const PcmBuffer audio = WavFileAudioSource::parseWav(file.readAll(), error);
    ASSERT_TRUE(error.message.isEmpty()) << error.message.toStdString();

    PocketSphinxBackend backend;
    auto session = backend.startSession(error);
    ASSERT_NE(session, nullptr) << error.message.toStdString();
    // 1024 frames per call; multiplying by speechBytesPerFrame keeps every block to whole frames.
    const qsizetype block = 1024 * speechBytesPerFrame;
    std::optional<DecodeStep> end;
    qsizetype at = 0;
    // The loop stops after the first step that ends the utterance. at has by then moved past that
    // block, so at < audio.size() means audio was left over after the end.
    for (; at < audio.size() && !end; at += block) {
        const DecodeStep step = session->process(audio.mid(at, block));
        ASSERT_FALSE(step.error.has_value()) << step.error->message.toStdString();
        if (step.utteranceEnded)
            end = step;
    }
    ASSERT_TRUE(end.has_value()) << "the silence after the words did not end the utterance";
    EXPECT_LT(at, audio.size()) << "it ended only with the audio";
    EXPECT_FALSE(end->hypothesis.isEmpty());
}

TEST(PocketSphinxBackend, MissingOrBrokenModelIsUnavailableAndSaysWhere)
{
    QTemporaryDir dir;
    // A directory that doesn't exist makes the backend unavailable before any start, and the start
    // error names the path.
    PocketSphinxBackend missing(dir.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(missing.isAvailable());
    SpeechError error;
    EXPECT_EQ(missing.startSession(error), nullptr);
    EXPECT_TRUE(error.message.contains(QStringLiteral("nowhere"))) << error.message.toStdString();

    // The files are there but hold no model.
    QDir(dir.path()).mkpath(QStringLiteral("broken/en-us"));
    // Files under the expected names make the backend report available until a start tries to load
    // them; after that failed load, isAvailable() turns false.
    for (const char *name : {"broken/en-us.lm.bin", "broken/cmudict-en-us.dict"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a model");
    }
    PocketSphinxBackend broken(dir.filePath(QStringLiteral("broken")));
    EXPECT_TRUE(broken.isAvailable());
    error = {};
    EXPECT_EQ(broken.startSession(error), nullptr);
    EXPECT_TRUE(error.message.contains(QStringLiteral("could not be loaded"))) << error.message.toStdString();
    EXPECT_FALSE(broken.isAvailable());
}

TEST(MicrophoneAudioSource, WithoutAnInputDeviceFailsAtOnce)
{
    // Only runs where there is no default input. The 5-second bound checks that construction,
    // start() and stop() don't wait on a device.
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has an audio input; the check is for machines without one";
    QElapsedTimer timer;
    timer.start();
    MicrophoneAudioSource microphone;
    EXPECT_FALSE(microphone.isDeviceAvailable());
    SpeechError error;
    EXPECT_FALSE(microphone.start(error));
    EXPECT_EQ(error.message, QStringLiteral("No audio input device"));
    microphone.stop();
    EXPECT_LT(timer.elapsed(), 5000);
}

// The app's recognizer and microphone come from the speech engine plugin, loaded when first used.
TEST(SpeechPlatform, SystemEngineLoadsFromItsPluginWhenFirstUsed)
{
    // The first startSession() and finish() make the plugin load; availability is checked again
    // after them.
    SpeechPlatform platform = SpeechPlatform::system();
    ASSERT_TRUE(platform.backend->isAvailable());
    SpeechError error;
    auto session = platform.backend->startSession(error);
    ASSERT_NE(session, nullptr) << error.message.toStdString();
    EXPECT_TRUE(session->finish().utteranceEnded);
    EXPECT_TRUE(platform.backend->isAvailable());

    // The source's device flag must agree with Qt's default audio input, and start() is expected
    // to fail only where there is none.
    EXPECT_EQ(platform.audioSource->isDeviceAvailable(), !QMediaDevices::defaultAudioInput().isNull());
    if (QMediaDevices::defaultAudioInput().isNull()) {
        EXPECT_FALSE(platform.audioSource->start(error));
        EXPECT_EQ(error.message, QStringLiteral("No audio input device"));
    }
}

} // namespace
} // namespace plumbrook
