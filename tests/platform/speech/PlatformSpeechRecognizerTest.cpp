/*
 * Checks PlatformSpeechRecognizer against a scripted FakeRecognitionBackend. Each test starts a
 * task through the fixture, feeds audio through the shared request, and compares what the task's
 * callback collected. speak() scripts one backend step, appends one buffer and then blocks until
 * the worker has entered process() once more, so each scripted step stays paired with its buffer.
 * Callbacks are delivered through the main thread's event loop, so tests turn it with spinUntil or
 * deliverQueuedEvents before reading deliveries. Where a test must be sure nothing more can
 * arrive, it first calls waitUntilSessionsEnded.
 */
#include "platform/speech/PlatformSpeechRecognizer.h"

#include "FakeSpeechPlatform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using testing::decodeError;
using testing::FakeRecognitionBackend;
using testing::heard;
using testing::utteranceEnd;
using testing::deliverQueuedEvents;
using testing::spinUntil;

// texts() reads error whenever result is empty, so each delivery is expected to carry one of the
// two.
struct Delivery
{
    std::optional<SpeechRecognitionResult> result;
    std::optional<SpeechError> error;
};

class PlatformSpeechRecognizerTest : public ::testing::Test
{
public:
    // Replaces the fixture's request, so later speak() and endAudio() calls go to the newest task.
    // Every task started this way appends to the same deliveries list.
    std::shared_ptr<SpeechRecognitionTask> startTask(bool partialResults = true)
    {
        request = std::make_shared<SpeechRecognitionRequest>();
        request->setShouldReportPartialResults(partialResults);
        return recognizer->recognitionTask(request, [this](const auto &result, const auto &error) {
            deliveries.push_back({result, error});
        });
    }

    // One buffer of audio, answered by the backend with `step`.
    void speak(DecodeStep step)
    {
        // Taking the count before scripting lets the wait demand exactly one more call: with 2
        // calls so far, it waits for the third.
        const int calls = backend->processCalls();
        backend->script({std::move(step)});
        // 2048 zero bytes; the fake answers from its script, whatever the audio holds.
        request->append(PcmBuffer(2048, '\0'));
        ASSERT_TRUE(backend->waitForProcessCalls(calls + 1));
    }

    // A result becomes its best transcription, with " (final)" added when final; an error becomes
    // "error: " plus its message.
    QStringList texts() const
    {
        QStringList out;
        for (const auto &d : deliveries)
            out << (d.result ? d.result->bestTranscription + (d.result->isFinal ? QStringLiteral(" (final)") : QString())
                             : QStringLiteral("error: ") + d.error->message);
        return out;
    }

    // Members initialise in declaration order, so backend is built before create() is given it.
    std::shared_ptr<FakeRecognitionBackend> backend = std::make_shared<FakeRecognitionBackend>();
    std::unique_ptr<PlatformSpeechRecognizer> recognizer =
        PlatformSpeechRecognizer::create(QStringLiteral("en-US"), backend);
    std::shared_ptr<SpeechRecognitionRequest> request;
    std::vector<Delivery> deliveries;
};

TEST_F(PlatformSpeechRecognizerTest, ExistsOnlyForTheBackendsLocale)
{
    EXPECT_NE(recognizer, nullptr);
    // create() yields null both for a locale other than the backend's and for a null backend.
    EXPECT_EQ(PlatformSpeechRecognizer::create(QStringLiteral("fr-FR"), backend), nullptr);
    EXPECT_EQ(PlatformSpeechRecognizer::create(QStringLiteral("en-US"), nullptr), nullptr);
}

TEST_F(PlatformSpeechRecognizerTest, ReportsEachNewPartialThenTheFinalWhenAudioEnds)
{
    const auto task = startTask();
    speak(heard(QStringLiteral("hello")));
    speak(heard(QStringLiteral("hello"))); // unchanged: not reported again
    speak(heard(QString()));               // nothing yet: not reported
    speak(heard(QStringLiteral("hello world")));
    request->endAudio();
    // Finished is awaited instead of a non-empty list, because the partials have already filled
    // deliveries before the final arrives.
    ASSERT_TRUE(spinUntil([&] { return task->state() == SpeechRecognitionTask::State::Finished; }));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("hello"), QStringLiteral("hello world"),
                                    QStringLiteral("hello world (final)")}));
}

TEST_F(PlatformSpeechRecognizerTest, EndOfUtteranceIsFinalAndEndsTheTask)
{
    const auto task = startTask();
    speak(utteranceEnd(QStringLiteral("crack")));
    ASSERT_TRUE(spinUntil([&] { return !deliveries.empty(); }));
    request->append(PcmBuffer(2048, '\0'));
    // After the utterance end, the extra buffer must never reach process(). Waiting for the
    // sessions to end and then draining events makes the call count of 1 and the single final
    // delivery independent of timing.
    ASSERT_TRUE(backend->waitUntilSessionsEnded());
    deliverQueuedEvents();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("crack (final)")});
    EXPECT_EQ(backend->processCalls(), 1);
    EXPECT_EQ(task->state(), SpeechRecognitionTask::State::Finished);
}

TEST_F(PlatformSpeechRecognizerTest, WithoutPartialResultsOnlyTheFinalArrives)
{
    // With partials off, the two heard steps deliver nothing, so the first delivery to arrive must
    // be the final.
    startTask(false);
    speak(heard(QStringLiteral("north")));
    speak(heard(QStringLiteral("north wall")));
    request->endAudio();
    ASSERT_TRUE(spinUntil([&] { return !deliveries.empty(); }));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("north wall (final)")});
}

TEST_F(PlatformSpeechRecognizerTest, FailuresArriveAsErrors)
{
    struct Case
    {
        const char *name;
        std::function<void(PlatformSpeechRecognizerTest &)> act;
        QString expected;
    };
    // Cases share the fixture and only deliveries is cleared between them, so backend settings
    // carry over; the finish step set by "finish" would affect any case after it.
    const std::vector<Case> cases{
        {"silence", [](auto &t) { t.request->endAudio(); }, QStringLiteral("error: No speech detected")},
        {"decoder", [](auto &t) { t.speak(decodeError(QStringLiteral("broken"))); },
         QStringLiteral("error: broken")},
        {"finish", [](auto &t) {
             // A finish step that ends the utterance and also carries an error is delivered as the
             // error alone.
             t.backend->setFinishStep({{}, true, SpeechError{QStringLiteral("lost")}});
             t.request->endAudio();
         }, QStringLiteral("error: lost")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        deliveries.clear();
        const auto task = startTask();
        c.act(*this);
        ASSERT_TRUE(spinUntil([&] { return !deliveries.empty(); }));
        EXPECT_EQ(texts(), QStringList{c.expected});
        EXPECT_EQ(task->state(), SpeechRecognitionTask::State::Finished);
    }
}

TEST_F(PlatformSpeechRecognizerTest, ModelThatFailsMakesTheRecognizerUnavailable)
{
    QSignalSpy availability(recognizer.get(), &PlatformSpeechRecognizer::availabilityChanged);
    EXPECT_TRUE(recognizer->isAvailable());
    // The backend both refuses to start and reports itself unavailable, so one failed start makes
    // availabilityChanged(false) fire exactly once.
    backend->setStartFailure(QStringLiteral("model damaged"));
    backend->setAvailable(false);
    startTask();
    ASSERT_TRUE(spinUntil([&] { return !deliveries.empty(); }));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("error: model damaged")});
    EXPECT_FALSE(recognizer->isAvailable());
    ASSERT_EQ(availability.count(), 1);
    EXPECT_EQ(availability.at(0).at(0).toBool(), false);

    backend->setStartFailure({});
    backend->setAvailable(true);
    startTask();
    // The count is checked without turning the event loop, so the change back to true is emitted
    // within recognitionTask() itself.
    ASSERT_EQ(availability.count(), 2);
    EXPECT_EQ(availability.at(1).at(0).toBool(), true);
}

TEST_F(PlatformSpeechRecognizerTest, CancelledTaskDeliversNothingMore)
{
    const auto task = startTask();
    speak(heard(QStringLiteral("first")));
    // cancel() moves the state to Cancelled at once, on the calling thread.
    task->cancel();
    EXPECT_EQ(task->state(), SpeechRecognitionTask::State::Cancelled);
    request->append(PcmBuffer(2048, '\0'));
    request->endAudio();
    ASSERT_TRUE(backend->waitUntilSessionsEnded());
    // Events are drained only after the worker has let go, so anything it posted for the cancelled
    // task has already had its chance to arrive.
    deliverQueuedEvents();
    EXPECT_TRUE(deliveries.empty()); // "first" was on its way when the task was cancelled
}

TEST_F(PlatformSpeechRecognizerTest, DestroyingTheRecognizerDoesNotWaitForAudio)
{
    startTask();
    speak(heard(QStringLiteral("held")));
    // The task waits for audio that never comes; tearing down must not hang.
    recognizer.reset();
    // A zero timeout requires the sessions to have ended by the time reset() returned.
    EXPECT_TRUE(backend->waitUntilSessionsEnded(std::chrono::milliseconds(0))) << "the worker let go of the task";
    deliverQueuedEvents();
    EXPECT_TRUE(deliveries.empty());
}

} // namespace
} // namespace plumbrook
