/*
 * Drives the dictation fields end to end: the QML text field and text editor with a press-and-hold
 * microphone, the VoiceDictation object behind each one, and a recognizer running on fakes. The
 * fixture loads a form whose fields bind their text to form properties. It gives every dictation
 * one manual clock, so the test decides whether a press counts as a tap or a hold, and it collects
 * toast notifications. Helpers hold the microphone until the fake source has started and the
 * recognizer records, and lift it after exactly the tap interval. Standalone tests use
 * VoiceDictation directly for joining text, tap timing and two overlapping dictations.
 */
#include "ManualClock.h"
#include "QmlScene.h"
#include "RecognizerOnFakes.h"

#include "foundation/ui/AlertToastData.h"
#include "issues/VoiceDictation.h"
#include "platform/notifications/NotificationCenter.h"

#include <string_view>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;
using testing::heard;
using testing::RecognizerOnFakes;
using testing::deliverQueuedEvents;
using testing::spinUntil;
using testing::utteranceEnd;

// A screen with both kinds of field bound to its own texts, the way screens bind a view model.
constexpr const char *formQml = R"(
import QtQuick
import Plumbrook.Issues

Item {
    id: form
    required property SpeechRecognizer recognizer
    property string title: ""
    property string comment: ""
    property string reference: ""
    SpeechToTextEnabledKey.value: true

    Column {
        width: 360
        x: 15
        y: 20
        spacing: 16
        VoiceInputTextField {
            objectName: "titleField"
            width: parent.width
            title: "Title"; hint: "Title"
            speechRecognizer: form.recognizer
            text: form.title
            onTextEdited: (text) => form.title = text
        }
        VoiceInputTextEditor {
            objectName: "commentField"
            width: parent.width
            title: "Comment"; hint: "Write comment here..."
            speechRecognizer: form.recognizer
            text: form.comment
            onTextEdited: (text) => form.comment = text
        }
        VoiceInputTextField {
            objectName: "referenceField"
            width: parent.width
            title: "Reference"; hint: "Reference"
            SpeechToTextEnabledKey.value: false
            speechRecognizer: form.recognizer
            text: form.reference
            onTextEdited: (text) => form.reference = text
        }
    }
}
)";

// The RecognizerOnFakes base supplies `recognizer`, the fake `source` with its start count,
// `speak` and `expectIdle`, which the tests use alongside the scene.
class VoiceInputFields : public ::testing::Test, public RecognizerOnFakes
{
protected:
    // The form must load first: the clock can only be handed to the VoiceDictation children once
    // they exist. The recognizer goes in as the form's required initial property.
    void SetUp() override
    {
        ASSERT_NE(scene.load(formQml, {{QStringLiteral("recognizer"), QVariant::fromValue(recognizer.get())}}),
                  nullptr);
        // Every field's dictation shares the one manual clock, so `clock->advance` decides how
        // long each press lasted.
        for (VoiceDictation *dictation : scene.root->findChildren<VoiceDictation *>())
            dictation->setClock(clock);
        // toastReceiver is the context object for the observation, and each toast payload is
        // appended to `toasts` for later checks.
        NotificationCenter::defaultCenter().observe(Notifications::showToast, &toastReceiver,
                                                    [this](const QVariant &object) { toasts << object; });
    }

    QQuickItem *field(const char *name) const { return scene.find(QString::fromLatin1(name)); }
    QQuickItem *mic(const char *name) const { return field(name)->findChild<QQuickItem *>(QStringLiteral("voice_mic")); }
    QString text(const char *property) const { return scene.root->property(property).toString(); }
    // This is the field's own recording state, which is separate from the recognizer's
    // isRecording.
    bool recording(const char *name) const { return field(name)->property("isRecording").toBool(); }

    // Holds the microphone down until the recognizer records.
    void holdMic(const char *name)
    {
        // Records the start count before the press, so the wait below sees a new start and not one
        // left over from an earlier hold.
        const int starts = source->starts;
        scene.press(test::QmlScene::centreOf(mic(name)));
        // The field reports recording as soon as it is pressed; the recognizer starts
        // asynchronously, which is why the spin waits for it.
        ASSERT_TRUE(recording(name));
        ASSERT_TRUE(spinUntil([&] { return source->starts > starts && recognizer->isRecording(); }));
    }
    // Lifts the finger after a hold: long enough not to count as a tap.
    void liftMic(const char *name)
    {
        // Advancing by exactly tapInterval makes the press a hold: the tap test shows that
        // tapInterval − 1 ms is still a tap and tapInterval is not.
        clock->advance(VoiceDictation::tapInterval);
        scene.release(test::QmlScene::centreOf(mic(name)));
    }

    // Shared, so the fixture and every VoiceDictation given it through setClock advance together.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::QmlScene scene;
    QObject toastReceiver;
    QVariantList toasts;
};

// startingTextFor returns empty text unchanged and otherwise appends one space without trimming,
// so "Crack " becomes "Crack  " and a lone space becomes two.
TEST(VoiceDictationText, ADictationAppendsAfterOneSpaceUnlessTheTextIsEmpty)
{
    const struct {
        const char *text;
        const char *startingText;
    } cases[] = {
        {"", ""},
        {"Crack", "Crack "},
        {"Crack ", "Crack  "},
        {" ", "  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VoiceDictation::startingTextFor(QString::fromUtf8(c.text)), QString::fromUtf8(c.startingText))
            << c.text;
}

// The time between press and release alone tells a tap from a hold; a moved finger never taps.
TEST(VoiceMicrophoneTap, AStillPressLiftedWithinTheTapIntervalShowsTheHint)
{
    // The boundary is exclusive. Held for 0 ms or tapInterval − 1 ms without moving shows the
    // hint; tapInterval or 2 s does not; a moved finger never shows it, even at 0 ms.
    const struct {
        std::chrono::milliseconds held;
        bool moved;
        bool hint;
    } cases[] = {
        {0ms, false, true},
        {VoiceDictation::tapInterval - 1ms, false, true},
        {VoiceDictation::tapInterval, false, false},
        {2s, false, false},
        {0ms, true, false},
    };
    QObject receiver;
    int hints = 0;
    // Counts only the hint, matched by its message, so other toasts do not change the count.
    NotificationCenter::defaultCenter().observe(Notifications::showToast, &receiver, [&](const QVariant &object) {
        if (object.value<AlertToastData>().message == QStringLiteral("Press and hold to speak."))
            ++hints;
    });
    const auto clock = std::make_shared<test::ManualClock>();
    // A bare VoiceDictation with no recognizer set; only press timing is exercised here.
    VoiceDictation dictation;
    dictation.setClock(clock);
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.held.count() << " ms" << (c.moved ? ", moved" : ""));
        hints = 0;
        dictation.beginPress();
        clock->advance(c.held);
        dictation.endPress(c.moved);
        // Delivers posted events, so a queued toast reaches the observer before the count is read.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(hints, c.hint ? 1 : 0);
    }

    // Only the latest press counts: a second press restarts the tap's time.
    hints = 0;
    // Each of the two presses lasts tapInterval − 100 ms. The first ends through release() and the
    // second through endPress, and the single expected hint belongs to the second, timed from its
    // own beginPress.
    dictation.beginPress();
    clock->advance(VoiceDictation::tapInterval - 100ms);
    dictation.release();
    dictation.beginPress();
    clock->advance(VoiceDictation::tapInterval - 100ms);
    dictation.endPress(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(hints, 1);
}

// While the microphone is held the voice-mode overlay shows, and each partial result replaces the
// dictated part of the bound title: "hello" then "hello world" gives "hello world", not "hello
// hello world".
TEST_F(VoiceInputFields, HoldingTheMicrophoneDictatesIntoTheBoundTextAndReleasingEndsIt)
{
    holdMic("titleField");
    EXPECT_TRUE(field("titleField")->findChild<QQuickItem *>(QStringLiteral("voice_mode_active"))->isVisible());
    speak(heard(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return text("title") == QStringLiteral("hello"); }));
    speak(heard(QStringLiteral("hello world")));
    ASSERT_TRUE(spinUntil([&] { return text("title") == QStringLiteral("hello world"); }));
    // The field's inner input shows the same text, because its text is bound to the form property.
    EXPECT_EQ(field("titleField")->findChild<QQuickItem *>(QStringLiteral("voice_input"))->property("text"),
              QStringLiteral("hello world"));
    test::saveScreenshot(&scene.window, QStringLiteral("voice-fields-recording"));

    // A release after a full tapInterval stops recording and keeps the dictated text.
    liftMic("titleField");
    EXPECT_FALSE(recording("titleField"));
    expectIdle();
    EXPECT_EQ(text("title"), QStringLiteral("hello world"));
    EXPECT_TRUE(toasts.isEmpty()) << "a hold is no tap";

    // A second dictation appends after one space.
    holdMic("titleField");
    // The starting text is "hello world " from startingTextFor, so the words "north side" land as
    // "hello world north side".
    speak(heard(QStringLiteral("north side")));
    ASSERT_TRUE(spinUntil([&] { return text("title") == QStringLiteral("hello world north side"); }));
    liftMic("titleField");
}

// The comment is pre-filled, so dictation must join after it. The editor's input takes active
// focus once dictation starts, and the title stays untouched.
TEST_F(VoiceInputFields, TheEditorDictatesAfterItsTextAndGetsTheFocus)
{
    scene.root->setProperty("comment", QStringLiteral("Crack"));
    auto *input = field("commentField")->findChild<QQuickItem *>(QStringLiteral("voice_input"));
    EXPECT_FALSE(input->hasActiveFocus());
    holdMic("commentField");
    ASSERT_TRUE(spinUntil([&] { return input->hasActiveFocus(); }));
    speak(heard(QStringLiteral("in wall")));
    // "Crack" plus one space plus "in wall".
    ASSERT_TRUE(spinUntil([&] { return text("comment") == QStringLiteral("Crack in wall"); }));
    liftMic("commentField");
    EXPECT_EQ(text("comment"), QStringLiteral("Crack in wall"));
    EXPECT_EQ(text("title"), QString());
}

TEST_F(VoiceInputFields, AShortTapShowsTheHintAndLeavesNothingRecording)
{
    // The manual clock never advances during this click, so the press lasts 0 ms and counts as a
    // tap. It produces one hint toast in the banner style with an orange info icon.
    scene.click(test::QmlScene::centreOf(mic("titleField")));
    ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
    const auto toast = toasts.constFirst().value<AlertToastData>();
    EXPECT_EQ(toast.message, QStringLiteral("Press and hold to speak."));
    EXPECT_EQ(toast.displayeMode, ToastStyle::DisplayMode::BannerPop);
    EXPECT_EQ(toast.type, ToastStyle::Kind::SystemImage);
    EXPECT_EQ(toast.imageName, QStringLiteral("info.circle"));
    EXPECT_EQ(toast.color, AlertToastData::standardOrange());
    // Delivers queued events, including the authorization answer, before checking that nothing
    // records.
    deliverQueuedEvents();
    EXPECT_FALSE(recording("titleField"));
    expectIdle(); // the authorization answer came after the tap ended: nothing starts
}

// The reference field sets the attached flag to false, so its microphone is hidden and its input
// keeps a right padding of 12 where a field with a microphone has 40.
TEST_F(VoiceInputFields, WithDictationOffThereIsNoMicrophoneAndTheTextKeepsItsRoom)
{
    auto *referenceMic = mic("referenceField");
    EXPECT_FALSE(referenceMic->isVisible());
    EXPECT_TRUE(mic("titleField")->isVisible());
    const auto rightPadding = [&](const char *name) {
        return field(name)->findChild<QQuickItem *>(QStringLiteral("voice_input"))->property("rightPadding").toReal();
    };
    EXPECT_EQ(rightPadding("referenceField"), 12);
    EXPECT_EQ(rightPadding("titleField"), 40);

    // Where the microphone would be, a press starts nothing.
    scene.press(test::QmlScene::centreOf(referenceMic));
    deliverQueuedEvents();
    scene.release(test::QmlScene::centreOf(referenceMic));
    deliverQueuedEvents();
    EXPECT_FALSE(recording("referenceField"));
    EXPECT_EQ(source->starts, 0);
    EXPECT_TRUE(toasts.isEmpty());
}

// The recognizer's utterance end stops the field while the finger stays down. Text typed
// afterwards must survive a transcription that arrives later through the handler that is still
// installed.
TEST_F(VoiceInputFields, ALateResultNeverOverwritesTextTypedAfterTheDictation)
{
    holdMic("titleField");
    speak(utteranceEnd(QStringLiteral("hello")));
    // The recognizer ended the dictation by itself while the finger is still down.
    ASSERT_TRUE(spinUntil([&] { return !recording("titleField"); }));
    EXPECT_EQ(text("title"), QStringLiteral("hello"));

    auto *input = field("titleField")->findChild<QQuickItem *>(QStringLiteral("voice_input"));
    input->forceActiveFocus();
    // Types " there" key by key into the focused input, so onTextEdited writes each change back to
    // the form's title.
    for (const char key : std::string_view(" there"))
        QTest::keyClick(&scene.window, key);
    ASSERT_EQ(text("title"), QStringLiteral("hello there"));

    // A transcription that still comes through the handler the dictation installed is dropped.
    ASSERT_TRUE(recognizer->textHandler());
    // Calls the installed handler directly, the way a late recognizer result would arrive.
    recognizer->textHandler()(QStringLiteral("hello again"));
    deliverQueuedEvents();
    EXPECT_EQ(text("title"), QStringLiteral("hello there"));

    scene.release(test::QmlScene::centreOf(mic("titleField")));
    EXPECT_FALSE(recognizer->textHandler()) << "the text callback ends with the press";
}

// Small moves of the held finger must not restart the capture, and the source starts only once.
TEST_F(VoiceInputFields, MovingTheHeldFingerKeepsOneDictation)
{
    holdMic("titleField");
    const QPoint centre = test::QmlScene::centreOf(mic("titleField"));
    // The points are offset (1,1), (2,0), (3,1), (4,0), (5,1) from the microphone's centre.
    for (int step = 1; step <= 5; ++step)
        scene.move(centre + QPoint(step, step % 2));
    deliverQueuedEvents();
    EXPECT_EQ(source->starts, 1);
    speak(heard(QStringLiteral("one")));
    ASSERT_TRUE(spinUntil([&] { return text("title") == QStringLiteral("one"); }));
    liftMic("titleField");
    expectIdle();
}

// Two VoiceDictation objects share one recognizer. The second press takes the capture over, so the
// source starts twice. Transcriptions go only to the current owner, and the first owner's release
// leaves the second one recording.
TEST_F(VoiceInputFields, ASecondFieldTakesTheOneCaptureOverAndTheFirstReleaseLeavesIt)
{
    // Two fields' dictations overlap, as with two fingers on two microphones.
    VoiceDictation first;
    VoiceDictation second;
    first.setSpeechRecognizer(recognizer.get());
    second.setSpeechRecognizer(recognizer.get());
    QStringList firstTexts;
    QStringList secondTexts;
    QObject::connect(&first, &VoiceDictation::textDictated, [&](const QString &t) { firstTexts << t; });
    QObject::connect(&second, &VoiceDictation::textDictated, [&](const QString &t) { secondTexts << t; });

    // press returns true when it starts a dictation; "Crack" and the empty string stand in for
    // each field's current text.
    ASSERT_TRUE(first.press(QStringLiteral("Crack")));
    ASSERT_TRUE(spinUntil([&] { return recognizer->isRecording(); }));
    ASSERT_TRUE(second.press(QString()));
    ASSERT_TRUE(spinUntil([&] { return source->starts == 2 && recognizer->isRecording(); }));
    // After the takeover the audio engine still has a tap installed.
    EXPECT_TRUE(recognizer->audioEngine().hasTap());
    EXPECT_FALSE(second.press(QString())) << "a field that records does not start again";

    speak(heard(QStringLiteral("in wall")));
    ASSERT_TRUE(spinUntil([&] { return !secondTexts.isEmpty(); }));
    EXPECT_EQ(secondTexts.constLast(), QStringLiteral("in wall"));

    // The first field's release ends its own look, not the second field's dictation.
    first.release();
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_TRUE(recognizer->isRecording());
    speak(heard(QStringLiteral("in wall north")));
    ASSERT_TRUE(spinUntil([&] { return secondTexts.constLast() == QStringLiteral("in wall north"); }));
    // The first dictation never received any text, either before or after its release.
    EXPECT_TRUE(firstTexts.isEmpty());

    // Once the last owner releases, the recognizer is idle and its text handler has been cleared.
    second.release();
    expectIdle();
    EXPECT_FALSE(recognizer->textHandler());
}

// Without a microphone (or recognizer) a press says so once and the field never claims to listen.
TEST(VoiceInputWithoutMicrophone, APressShowsWhyOnceAndNoVoiceMode)
{
    // The fakes answer authorization with Restricted, so no press can make the recognizer record.
    RecognizerOnFakes fakes(QStringLiteral("en-US"), [] { return SpeechAuthorizationStatus::Restricted; });
    test::QmlScene scene;
    ASSERT_NE(scene.load(formQml, {{QStringLiteral("recognizer"), QVariant::fromValue(fakes.recognizer.get())}}),
              nullptr);
    QObject receiver;
    QVariantList toasts;
    NotificationCenter::defaultCenter().observe(Notifications::showToast, &receiver,
                                                [&](const QVariant &object) { toasts << object; });
    QQuickItem *field = scene.find(QStringLiteral("titleField"));
    QQuickItem *mic = field->findChild<QQuickItem *>(QStringLiteral("voice_mic"));
    QQuickItem *voiceMode = field->findChild<QQuickItem *>(QStringLiteral("voice_mode_active"));
    const auto clock = std::make_shared<test::ManualClock>();
    // Only the title field's dictation gets the manual clock, because only that field is pressed.
    field->findChild<VoiceDictation *>()->setClock(clock);

    // A hold and then a tap, both with a moved finger. Each must show exactly one "not available"
    // error and no tap hint.
    for (const bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "a tap" : "a hold");
        toasts.clear();
        const QPoint at = test::QmlScene::centreOf(mic);
        scene.press(at);
        for (int step = 1; step <= 3; ++step)
            scene.move(at + QPoint(step, 0));
        // Checked while the finger is still down: the field never enters voice mode.
        EXPECT_FALSE(field->property("isRecording").toBool());
        EXPECT_FALSE(voiceMode->isVisible());
        // Only the hold advances the clock. The tap's press lasts 0 ms on the clock.
        if (!tap)
            clock->advance(VoiceDictation::tapInterval);
        scene.release(at + QPoint(3, 0));
        deliverQueuedEvents();
        ASSERT_EQ(toasts.size(), 1) << "told once, and no hint over it";
        const auto toast = toasts.constFirst().value<AlertToastData>();
        EXPECT_EQ(toast.message, QStringLiteral("Speech recognition not available on this device"));
        EXPECT_EQ(toast.type, ToastStyle::Kind::Error);
        EXPECT_FALSE(fakes.recognizer->isRecording());
    }
}

} // namespace
} // namespace plumbrook
