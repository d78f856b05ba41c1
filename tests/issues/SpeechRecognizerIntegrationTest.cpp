// Dictation through the real recognizer: pocketsphinx with the installed model.
#include "issues/SpeechRecognizer.h"
#include "platform/speech/engine/PocketSphinxBackend.h"
#include "platform/speech/WavFileAudioSource.h"

#include "FakeSpeechPlatform.h"
#include "SpokenWav.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using testing::spinUntil;
using testing::SpeechLog;
using namespace std::chrono_literals;

// Runs the real PocketSphinxBackend on a WAV file made from the sentence, so it needs the
// installed model and may use the whole 60 s wait for the stop.
TEST(SpeechRecognizerIntegration, SpokenSentenceComesBackAsText)
{
    QTemporaryDir dir;
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(testing::makeSpokenWav(QStringLiteral("water damage on the north wall"), speech));

    SpeechLog log;
    SpeechPlatform platform;
    platform.backend = std::make_shared<PocketSphinxBackend>();
    platform.audioSource = std::make_unique<WavFileAudioSource>(speech);
    SpeechRecognizer recognizer(std::move(platform));
    QStringList texts;
    int stops = 0;
    recognizer.setTextHandler([&](const QString &text) { texts << text; });
    recognizer.setOnStopped([&] { ++stops; });

    // No stopRecording is called here: the test relies on the recognizer reaching onStopped by
    // itself once the spoken input has been decoded.
    recognizer.requestAuthorization();
    ASSERT_TRUE(spinUntil([&] { return stops > 0; }, 60s)) << log.lines().join(QLatin1Char('\n')).toStdString();

    // Synthetic speech is recognised only roughly: ask for words, not the exact ones.
    ASSERT_GE(texts.size(), 2) << "expected partial results before the final one";
    EXPECT_FALSE(texts.last().trimmed().isEmpty());
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(recognizer.isRecording());
    // An empty log means neither authorization nor capture reported a problem along the way.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

// Meant only for machines without a default audio input; there the system platform must refuse and
// log the restricted line within 5 s.
TEST(SpeechRecognizerOnThisMachine, WithoutAMicrophoneItAnswersRestrictedAtOnce)
{
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has an audio input; the check is for machines without one";
    SpeechLog log;
    SpeechRecognizer recognizer; // the system platform
    int stops = 0;
    recognizer.setOnStopped([&] { ++stops; });
    recognizer.requestAuthorization();
    ASSERT_TRUE(spinUntil([&] { return !log.lines().isEmpty(); }, 5s));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Speech recognition not available on this device")});
    EXPECT_FALSE(recognizer.isRecording());
    // Stopping after a refused start must not call onStopped, so stops stays 0.
    recognizer.stopRecording();
    EXPECT_EQ(stops, 0);
}

} // namespace
} // namespace plumbrook
