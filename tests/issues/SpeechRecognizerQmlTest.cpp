/*
 * Checks that an object written in QML can drive the shared SpeechRecognizer through JavaScript
 * callbacks. The fixture combines gtest with RecognizerOnFakes, so a fake microphone and a
 * scripted backend sit under the recognizer. It builds fieldQml with that recognizer as its
 * required property. The QML press() installs both handlers and asks for authorization, while
 * release() clears the text handler and stops; tests drive these through call() and read the
 * results through property().
 */
#include "RecognizerOnFakes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Registers the Plumbrook.Issues module that fieldQml imports, so SpeechRecognizer is known as a
// QML type.
Q_IMPORT_QML_PLUGIN(Plumbrook_IssuesPlugin)

namespace plumbrook {
namespace {

using testing::heard;
using testing::RecognizerOnFakes;
using testing::spinUntil;
using testing::utteranceEnd;

// How a voice field written in QML drives the shared recognizer.
constexpr const char *fieldQml = R"(
import QtQml
import Plumbrook.Issues

QtObject {
    required property SpeechRecognizer recognizer
    property string text: ""
    property int stops: 0
    property bool throwing: false

    function press() {
        recognizer.installHandlers(function (transcription) {
            if (throwing)
                throw new Error("handler broke")
            text = transcription
        }, function () { stops += 1 })
        recognizer.requestAuthorization()
    }
    function release() {
        recognizer.clearTextHandler()
        recognizer.stopRecording()
    }
}
)";

class SpeechRecognizerQml : public ::testing::Test, public RecognizerOnFakes
{
protected:
    // If the component has errors, field stays null and each test stops at its first ASSERT_NE
    // instead of using it.
    SpeechRecognizerQml()
    {
        engine.addImportPath(QStringLiteral(":/"));
        QQmlComponent component(&engine);
        component.setData(fieldQml, QUrl::fromLocalFile(QStringLiteral("Field.qml")));
        // Qt 6.4 crashes when a component that is not ready is given initial properties.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        field.reset(component.createWithInitialProperties(
            {{QStringLiteral("recognizer"), QVariant::fromValue(recognizer.get())}}));
        EXPECT_NE(field, nullptr) << component.errorString().toStdString();
    }

    // Calls the QML function by name with no arguments.
    void call(const char *method) { QMetaObject::invokeMethod(field.get(), method); }
    QVariant property(const char *name) const { return field->property(name); }

    QQmlEngine engine;
    std::unique_ptr<QObject> field;
};

// Each partial replaces the field's text, the final result replaces it again and the stop callback
// runs once. A second press followed by release stops at once, clears the text handler and leaves
// the stop handler installed.
TEST_F(SpeechRecognizerQml, JavaScriptHandlersReceiveTextAndStop)
{
    ASSERT_NE(field, nullptr);
    call("press");
    ASSERT_TRUE(spinUntil([&] { return recognizer->isRecording(); }));
    speak(heard(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return property("text") == QStringLiteral("hello"); }));
    speak(utteranceEnd(QStringLiteral("hello there")));
    ASSERT_TRUE(spinUntil([&] { return property("stops").toInt() == 1; }));
    EXPECT_EQ(property("text"), QStringLiteral("hello there"));
    EXPECT_FALSE(recognizer->isRecording());

    call("press");
    ASSERT_TRUE(spinUntil([&] { return recognizer->isRecording(); }));
    call("release");
    EXPECT_FALSE(recognizer->isRecording());
    EXPECT_FALSE(recognizer->textHandler());
    EXPECT_TRUE(recognizer->onStopped());
}

TEST_F(SpeechRecognizerQml, AThrowingHandlerIsReportedAndDictationGoesOn)
{
    ASSERT_NE(field, nullptr);
    // With throwing set, the text callback throws. The recognizer logs the JavaScript error and
    // keeps recording, and the final result still reaches the stop callback.
    field->setProperty("throwing", true);
    call("press");
    ASSERT_TRUE(spinUntil([&] { return recognizer->isRecording(); }));
    speak(heard(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return !log.lines().isEmpty(); }));
    EXPECT_TRUE(log.lines().constFirst().startsWith(QStringLiteral("Dictation handler failed: Error: handler broke")))
        << logText().toStdString();
    EXPECT_TRUE(recognizer->isRecording());
    speak(utteranceEnd(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return property("stops").toInt() == 1; }));
}

} // namespace
} // namespace plumbrook
