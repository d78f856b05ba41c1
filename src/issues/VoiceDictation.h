#pragma once

#include "issues/SpeechRecognizer.h"
#include "platform/clock/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace plumbrook {

class NotificationCenter;

/**
 * The dictation state of one voice field: what a press of its microphone starts and its end
 * stops. A press installs this field's handlers on the shared recognizer and asks it to record;
 * each transcription comes back as textDictated(startingText + transcription).
 *
 * A dictation's text ends with its press: after release(), after the recognizer stops by itself,
 * or once another field has taken the recognizer over, no transcription reaches this field, so
 * a late result never overwrites what the user typed since. A release never stops a dictation
 * that another field started.
 *
 * It also tells a tap on the microphone from a hold: a press lifted within tapInterval, without
 * moving, is a tap, which shows the "Press and hold to speak." hint. UI thread only.
 */
class VoiceDictation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(plumbrook::SpeechRecognizer *speechRecognizer READ speechRecognizer WRITE setSpeechRecognizer NOTIFY
                   speechRecognizerChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString startingText READ startingText NOTIFY startingTextChanged)
    /** The current press could not start a dictation: the reason was shown, no voice mode. */
    Q_PROPERTY(bool refused READ refused NOTIFY refusedChanged)

public:
    static constexpr std::chrono::milliseconds tapInterval{500};

    /** For QML: the app's notification centre, from the container. */
    explicit VoiceDictation(QObject *parent = nullptr);
    explicit VoiceDictation(NotificationCenter &center, QObject *parent = nullptr);
    ~VoiceDictation() override;

    /** Where the tap's time runs out: the system clock unless a test moves time by hand. */
    void setClock(std::shared_ptr<Clock> clock);

    SpeechRecognizer *speechRecognizer() const { return m_speechRecognizer; }
    void setSpeechRecognizer(SpeechRecognizer *recognizer);

    bool isRecording() const { return m_isRecording; }
    bool refused() const { return m_refused; }
    const QString &startingText() const { return m_startingText; }

    /** The text a dictation appends to: `text`, followed by one space unless it is empty. */
    static QString startingTextFor(const QString &text);

    /**
     * One step of a press on the microphone (its start and every move). Starts a dictation into
     * `currentText` unless this field is recording already; true when it started one. Where
     * dictation cannot work (no microphone, no recognizer, refused) the first step of the press
     * shows why, once, and the field does not enter its voice mode.
     */
    Q_INVOKABLE bool press(const QString &currentText);
    /** The press ended: the field stops listening, and the recognizer stops if it is still ours. */
    Q_INVOKABLE void release();

    /** The finger went down on the microphone: a tap's time starts. */
    Q_INVOKABLE void beginPress();
    /**
     * The finger lifted: release(), and a tap (`moved` false, within tapInterval) shows the hint,
     * unless the press was refused, whose reason the hint would hide.
     */
    Q_INVOKABLE void endPress(bool moved);

    /** Posts the "Press and hold to speak." hint that the root view shows. */
    Q_INVOKABLE void showPressAndHoldToast();

Q_SIGNALS:
    void speechRecognizerChanged();
    void isRecordingChanged();
    void startingTextChanged();
    void refusedChanged();
    /** The field's new text: the starting text followed by everything recognised so far. */
    void textDictated(const QString &text);

private:
    bool ownsRecognizer() const;
    void setRecording(bool recording);

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_tapTime; // running while a press would still be a tap
    NotificationCenter &m_center;
    QPointer<SpeechRecognizer> m_speechRecognizer;
    bool m_isRecording = false;
    bool m_refused = false;
    QString m_startingText;
    quint64 m_dictation = 0;        // counts this field's presses
    quint64 m_handlersGeneration = 0; // the recognizer's generation once our handlers were installed
};

} // namespace plumbrook
