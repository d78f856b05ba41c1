/*
 * Unit tests of SpeechRecognizer on RecognizerOnFakes: a fake audio source whose frames are pushed
 * by hand, and a backend that answers each tap buffer with the next scripted DecodeStep. They
 * check the order of text and stop callbacks, what stopRecording tears down, how a second start
 * replaces the first, how each authorization status is handled and what gets logged. Results and
 * authorization answers arrive through the event loop. Tests therefore wait with spinUntil, or
 * flush with deliverQueuedEvents, before asserting that something did not happen.
 */
#include "RecognizerOnFakes.h"

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using testing::decodeError;
using testing::heard;
using testing::RecognizerOnFakes;
using testing::deliverQueuedEvents;
using testing::spinUntil;
using testing::utteranceEnd;

class SpeechRecognizerTest : public ::testing::Test, public RecognizerOnFakes {};

// Three texts arrive: two partials, then the final, which repeats the last partial's words;
// onStopped fires exactly once, after the final.
TEST_F(SpeechRecognizerTest, PartialsThenFinalReachTheTextHandlerThenItStops)
{
    press();
    const auto request = recognizer->recognitionRequest();
    speak(heard(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));
    speak(heard(QStringLiteral("hello world")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(recognizer->isRecording());

    speak(utteranceEnd(QStringLiteral("hello world")));
    ASSERT_TRUE(spinUntil([&] { return stops > 0; }));
    // Waiting for the backend sessions to end and then flushing queued events ensures no late
    // result or second stop is still pending when the counts are checked.
    ASSERT_TRUE(backend->waitUntilSessionsEnded());
    deliverQueuedEvents();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("hello"), QStringLiteral("hello world"),
                                  QStringLiteral("hello world")}));
    EXPECT_EQ(stops, 1);
    expectIdle();
    EXPECT_TRUE(request->isAudioEnded());
    // The request stays reachable after the stop; only the next start replaces it.
    EXPECT_EQ(recognizer->recognitionRequest(), request); // kept after the stop
}

// A decode error ends dictation as a final would, but delivers no text of its own; the earlier
// partial is kept and the error message goes to the log.
TEST_F(SpeechRecognizerTest, AnErrorStopsWithoutTextAndKeepsWhatWasDelivered)
{
    press();
    speak(heard(QStringLiteral("crack")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));
    speak(decodeError(QStringLiteral("decoder broke")));
    ASSERT_TRUE(spinUntil([&] { return stops > 0; }));
    EXPECT_EQ(texts, QStringList{QStringLiteral("crack")});
    EXPECT_EQ(stops, 1);
    expectIdle();
    EXPECT_TRUE(log.contains(QStringLiteral("Speech recognition ended: decoder broke")));
}

// With no text handler the final result is dropped, yet the stop handler still runs.
TEST_F(SpeechRecognizerTest, FinalWithoutATextHandlerStillStops)
{
    recognizer->setTextHandler(nullptr);
    press();
    speak(utteranceEnd(QStringLiteral("north wall")));
    ASSERT_TRUE(spinUntil([&] { return stops > 0; }));
    EXPECT_TRUE(texts.isEmpty());
    expectIdle();
}

// When the source ends, the last partial is delivered again as the final text, so "water damage"
// appears twice, and the reason is logged.
TEST_F(SpeechRecognizerTest, InputThatEndsFinishesWithTheWholeText)
{
    press();
    speak(heard(QStringLiteral("water damage")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));
    source->end(QStringLiteral("device unplugged"));
    ASSERT_TRUE(spinUntil([&] { return stops > 0; }));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("water damage"), QStringLiteral("water damage")}));
    expectIdle();
    EXPECT_TRUE(log.contains(QStringLiteral("Audio capture ended: device unplugged")));
}

// stopRecording acts before it returns: the task is cancelled and the request's audio has ended.
// onStopped is not called for a stop the caller asked for.
TEST_F(SpeechRecognizerTest, StopDuringRecognitionEndsEverythingAndDoesNotCallOnStopped)
{
    press();
    const auto request = recognizer->recognitionRequest();
    const auto task = recognizer->recognitionTask();
    speak(heard(QStringLiteral("north")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));

    recognizer->stopRecording();
    expectIdle();
    EXPECT_EQ(task->state(), SpeechRecognitionTask::State::Cancelled);
    EXPECT_TRUE(request->isAudioEnded());

    // Frames pushed after the stop must not reach the backend: processCalls stays where it was and
    // no further text arrives.
    const int calls = backend->processCalls();
    source->pushFrames(4 * SpeechRecognizer::tapBufferFrames);
    ASSERT_TRUE(backend->waitUntilSessionsEnded());
    deliverQueuedEvents();
    EXPECT_EQ(backend->processCalls(), calls);
    EXPECT_EQ(texts, QStringList{QStringLiteral("north")});
    EXPECT_EQ(stops, 0);
}

// Both buffers are decoded before the stop, but their results still sit in the event queue, and
// the stop must make the recognizer drop them.
TEST_F(SpeechRecognizerTest, ResultStillOnItsWayAtStopIsIgnored)
{
    press();
    // The first buffer's result is posted before the worker takes the second buffer; the
    // event loop has not run since, so it is waiting in the queue when the stop comes.
    const int calls = backend->processCalls();
    backend->script({heard(QStringLiteral("late words")), heard(QStringLiteral("late words"))});
    source->pushFrames(SpeechRecognizer::tapBufferFrames);
    ASSERT_TRUE(backend->waitForProcessCalls(calls + 1));
    source->pushFrames(SpeechRecognizer::tapBufferFrames);
    ASSERT_TRUE(backend->waitForProcessCalls(calls + 2));

    recognizer->stopRecording();
    ASSERT_TRUE(backend->waitUntilSessionsEnded());
    deliverQueuedEvents();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(stops, 0);
}

// The fixture's press() waits for a request different from the previous one, so the second press
// returns only once the new capture runs. starts reaches 2 because the source is started again
// rather than given a second tap.
TEST_F(SpeechRecognizerTest, SecondStartReplacesTheCaptureInsteadOfAddingOne)
{
    press();
    const auto firstRequest = recognizer->recognitionRequest();
    const auto firstTask = recognizer->recognitionTask();
    speak(heard(QStringLiteral("first field")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));

    press(); // another field pressed while this one records
    EXPECT_EQ(firstTask->state(), SpeechRecognitionTask::State::Cancelled);
    EXPECT_TRUE(firstRequest->isAudioEnded());
    EXPECT_NE(recognizer->recognitionTask(), firstTask);
    EXPECT_EQ(source->starts, 2);
    EXPECT_FALSE(logText().contains(QStringLiteral("Failed to start recording")))
        << logText().toStdString();

    // The new dictation starts from nothing: it does not carry the first one's words.
    speak(heard(QStringLiteral("second")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(texts.last(), QStringLiteral("second"));
}

// Holding only weak pointers lets the test see that nothing keeps the old request and task alive;
// they may be freed on a later turn, hence the spin.
TEST_F(SpeechRecognizerTest, EachStartMakesANewRequestAndTaskAndReleasesTheOldOnes)
{
    press();
    const std::weak_ptr<SpeechRecognitionRequest> firstRequest = recognizer->recognitionRequest();
    const std::weak_ptr<SpeechRecognitionTask> firstTask = recognizer->recognitionTask();
    recognizer->stopRecording();
    press();
    EXPECT_NE(recognizer->recognitionRequest(), firstRequest.lock());
    EXPECT_NE(recognizer->recognitionTask(), firstTask.lock());
    EXPECT_TRUE(spinUntil([&] { return firstRequest.expired() && firstTask.expired(); }));

    speak(heard(QStringLiteral("again")));
    ASSERT_TRUE(spinUntil([&] { return texts.size() == 1; }));
    EXPECT_EQ(texts, QStringList{QStringLiteral("again")});
}

// Stopping twice, with nothing running and again after a stop, changes nothing and logs nothing;
// the request from the last start is kept.
TEST_F(SpeechRecognizerTest, StopWhenNothingRunsChangesNothing)
{
    recognizer->stopRecording();
    recognizer->stopRecording();
    expectIdle();
    EXPECT_EQ(recognizer->recognitionRequest(), nullptr);

    press();
    recognizer->stopRecording();
    const auto request = recognizer->recognitionRequest();
    recognizer->stopRecording();
    expectIdle();
    EXPECT_EQ(recognizer->recognitionRequest(), request);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(log.lines().isEmpty()) << logText().toStdString();
}

// The authorization answer is queued, so a stop that comes before it must also cancel the pending
// start; after the queue is flushed, the source has never been started.
TEST_F(SpeechRecognizerTest, PressThatEndsBeforeTheAnswerLeavesTheMicrophoneOff)
{
    recognizer->requestAuthorization();
    EXPECT_FALSE(recognizer->isRecording()); // the answer comes on a later turn
    recognizer->stopRecording();
    deliverQueuedEvents();
    expectIdle();
    EXPECT_EQ(source->starts, 0);

    // The next press records as usual.
    press();
    EXPECT_EQ(source->starts, 1);
}

// A start failure from the source is logged and everything is undone; neither text nor a stop is
// reported.
TEST_F(SpeechRecognizerTest, RecordingThatCannotStartIsReportedAndLeavesNothingBehind)
{
    source->startFailure = QStringLiteral("microphone busy");
    recognizer->requestAuthorization();
    ASSERT_TRUE(spinUntil([&] { return !log.lines().isEmpty(); }));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Failed to start recording: microphone busy")});
    expectIdle();
    deliverQueuedEvents();
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(texts.isEmpty());
}

// The default authorizer needs both an input device and an available model; if either is missing
// it logs the restricted line instead of recording. Each case stops at its end so that the next
// one begins idle.
TEST_F(SpeechRecognizerTest, DefaultAuthorizationNeedsAnInputAndAModel)
{
    struct Case
    {
        bool input;
        bool model;
        QString line;
    };
    const QString restricted = QStringLiteral("Speech recognition not available on this device");
    for (const Case &c : {Case{false, true, restricted}, Case{true, false, restricted}, Case{true, true, {}}}) {
        SCOPED_TRACE(::testing::Message() << "input " << c.input << ", model " << c.model);
        source->deviceAvailable = c.input;
        backend->setAvailable(c.model);
        // Only the lines this case added are compared, since all three cases share one log.
        const qsizetype before = log.lines().size();
        recognizer->requestAuthorization();
        deliverQueuedEvents();
        const QStringList lines = log.lines().mid(before);
        if (c.line.isEmpty()) {
            EXPECT_TRUE(recognizer->isRecording());
        } else {
            EXPECT_FALSE(recognizer->isRecording());
            EXPECT_TRUE(lines.contains(c.line)) << lines.join(QLatin1Char('\n')).toStdString();
        }
        recognizer->stopRecording();
    }
}

// Each change in backend availability is logged once, with its new value and in order;
// startRecording is expected to report no error in either state.
TEST_F(SpeechRecognizerTest, AvailabilityChangesArePrinted)
{
    backend->setAvailable(false);
    ASSERT_EQ(recognizer->startRecording(), std::nullopt);
    recognizer->stopRecording();
    backend->setAvailable(true);
    ASSERT_EQ(recognizer->startRecording(), std::nullopt);
    recognizer->stopRecording();
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Speech recognizer availabilityDidChange false"),
                                        QStringLiteral("Speech recognizer availabilityDidChange true")}));
}

struct AuthorizationCase
{
    SpeechAuthorizationStatus status;
    // An empty line means recording must start and nothing is logged; otherwise it is the single
    // log line expected.
    const char *line; // empty: recording starts
};

// Prints only the status number, so a failing parameter reads plainly in gtest output.
void PrintTo(const AuthorizationCase &c, std::ostream *os)
{
    *os << "status " << int(c.status);
}

class AuthorizationAnswer : public ::testing::TestWithParam<AuthorizationCase> {};

// Every answer, even Authorized, is handled on a later event-loop turn: nothing records right
// after requestAuthorization, and stops stays 0 in every case.
TEST_P(AuthorizationAnswer, IsHandledOnALaterTurnByItsStatus)
{
    RecognizerOnFakes fixture(QStringLiteral("en-US"), [] { return GetParam().status; });
    fixture.recognizer->requestAuthorization();
    EXPECT_FALSE(fixture.recognizer->isRecording());
    deliverQueuedEvents();
    const QString line = QLatin1String(GetParam().line);
    EXPECT_EQ(fixture.recognizer->isRecording(), line.isEmpty());
    EXPECT_EQ(fixture.log.lines(), line.isEmpty() ? QStringList() : QStringList{line});
    EXPECT_EQ(fixture.stops, 0);
}

// 42 lies outside the listed statuses, so it must reach the unknown-status branch.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AuthorizationAnswer,
    ::testing::Values(
        AuthorizationCase{SpeechAuthorizationStatus::Authorized, ""},
        AuthorizationCase{SpeechAuthorizationStatus::Denied, "Speech recognition authorization denied"},
        AuthorizationCase{SpeechAuthorizationStatus::Restricted, "Speech recognition not available on this device"},
        AuthorizationCase{SpeechAuthorizationStatus::NotDetermined, "Speech recognition not yet authorized"},
        AuthorizationCase{static_cast<SpeechAuthorizationStatus>(42), "Unknown authorization status"}));

// With the fr-FR locale the recognizer has no speechRecognizer(), so audio is captured but no task
// exists; pushed frames and the source's end produce no backend calls, no text and no stop.
TEST(SpeechRecognizerWithoutRecognizer, CapturesButNeitherTextNorStopArrives)
{
    RecognizerOnFakes fixture(QStringLiteral("fr-FR"),
                                 [] { return SpeechAuthorizationStatus::Authorized; });
    EXPECT_EQ(fixture.recognizer->speechRecognizer(), nullptr);
    fixture.recognizer->requestAuthorization();
    ASSERT_TRUE(spinUntil([&] { return fixture.recognizer->isRecording(); }));
    EXPECT_TRUE(fixture.source->running);
    EXPECT_EQ(fixture.recognizer->recognitionTask(), nullptr);
    fixture.source->pushFrames(4 * SpeechRecognizer::tapBufferFrames);
    fixture.source->end();
    deliverQueuedEvents();
    EXPECT_TRUE(fixture.texts.isEmpty());
    EXPECT_EQ(fixture.stops, 0);
    EXPECT_EQ(fixture.backend->processCalls(), 0);

    fixture.recognizer->stopRecording();
    fixture.expectIdle();
}

// The stop callback replaces both handlers from inside itself. The old callback must run to its
// end, and the next press must use the new text handler.
TEST(SpeechRecognizerHandlers, AHandlerMayReplaceTheHandlersWhileItRuns)
{
    RecognizerOnFakes fixture;
    QStringList second;
    fixture.recognizer->setOnStopped([&] {
        // What a field does when it starts again from its stop callback.
        fixture.recognizer->setOnStopped([] {});
        fixture.recognizer->setTextHandler([&](const QString &text) { second << text; });
        ++fixture.stops;
    });
    fixture.press();
    fixture.speak(utteranceEnd(QStringLiteral("done")));
    ASSERT_TRUE(spinUntil([&] { return fixture.stops > 0; }));
    EXPECT_EQ(fixture.texts, QStringList{QStringLiteral("done")});
    fixture.press();
    fixture.speak(heard(QStringLiteral("next")));
    ASSERT_TRUE(spinUntil([&] { return !second.isEmpty(); }));
    EXPECT_EQ(second, QStringList{QStringLiteral("next")});
}

} // namespace
} // namespace plumbrook
