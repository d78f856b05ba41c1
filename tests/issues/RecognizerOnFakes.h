#pragma once

#include "issues/SpeechRecognizer.h"

#include "FakeSpeechPlatform.h"

#include <gtest/gtest.h>

namespace plumbrook::testing {

/**
 * A SpeechRecognizer on a fake microphone and a scripted backend, with handlers
 * that record what a voice field would receive.
 */
struct RecognizerOnFakes
{
    explicit RecognizerOnFakes(QString locale = QStringLiteral("en-US"), SpeechAuthorizer authorize = {})
        : backend(std::make_shared<FakeRecognitionBackend>(std::move(locale)))
    {
        auto ownedSource = std::make_unique<FakeAudioSource>();
        source = ownedSource.get();
        SpeechPlatform platform;
        platform.backend = backend;
        platform.audioSource = std::move(ownedSource);
        platform.authorize = std::move(authorize);
        recognizer = std::make_unique<SpeechRecognizer>(std::move(platform));
        recognizer->setTextHandler([this](const QString &text) { texts << text; });
        recognizer->setOnStopped([this] { ++stops; });
    }

    // What a press does: ask, and wait until the authorized answer has started recording.
    void press()
    {
        const auto before = recognizer->recognitionRequest();
        recognizer->requestAuthorization();
        ASSERT_TRUE(spinUntil([&] {
            return recognizer->isRecording() && recognizer->recognitionRequest() != before;
        }));
    }

    // One tap buffer of audio that the backend answers with `step`; waits until the backend took it.
    void speak(DecodeStep step)
    {
        const int calls = backend->processCalls();
        backend->script({std::move(step)});
        source->pushFrames(SpeechRecognizer::tapBufferFrames);
        ASSERT_TRUE(backend->waitForProcessCalls(calls + 1));
    }

    void expectIdle() const
    {
        EXPECT_FALSE(recognizer->isRecording());
        EXPECT_FALSE(recognizer->audioEngine().isRunning());
        EXPECT_FALSE(recognizer->audioEngine().hasTap());
        EXPECT_FALSE(source->running);
        EXPECT_EQ(recognizer->recognitionTask(), nullptr);
    }

    QString logText() const { return log.lines().join(QLatin1Char('\n')); }

    SpeechLog log;
    std::shared_ptr<FakeRecognitionBackend> backend;
    FakeAudioSource *source = nullptr;
    std::unique_ptr<SpeechRecognizer> recognizer;
    QStringList texts;
    int stops = 0;
};

} // namespace plumbrook::testing
