/*
 * Holds one voice field's dictation on a shared recognizer. press() installs handlers tagged with
 * this field's dictation number and stores the recognizer's handler generation. release() and the
 * destructor stop the recognizer only while that generation still matches. A timer started in
 * beginPress() tells a tap from a hold when endPress() runs.
 */
#include "issues/VoiceDictation.h"

#include "foundation/ui/AppNotifications.h"
#include "foundation/wiring/AppContainer.h"

namespace plumbrook {

VoiceDictation::VoiceDictation(QObject *parent)
    : VoiceDictation(AppContainer::shared().notificationCenter(), parent)
{
}

VoiceDictation::VoiceDictation(NotificationCenter &center, QObject *parent)
    : QObject(parent)
    , m_center(center)
{
    setClock(Clock::system());
}

VoiceDictation::~VoiceDictation()
{
    // A field that goes away mid-dictation leaves no microphone open and no handler behind.
    if (m_isRecording && ownsRecognizer()) {
        m_speechRecognizer->setTextHandler(nullptr);
        m_speechRecognizer->setOnStopped(nullptr);
        m_speechRecognizer->stopRecording();
    }
}

void VoiceDictation::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
    // The timer's callback does nothing; only isActive() is read.
    m_tapTime = m_clock->makeTimer(this, [] {});
}

void VoiceDictation::setSpeechRecognizer(SpeechRecognizer *recognizer)
{
    if (m_speechRecognizer == recognizer)
        return;
    if (m_isRecording)
        release();
    m_speechRecognizer = recognizer;
    Q_EMIT speechRecognizerChanged();
}

QString VoiceDictation::startingTextFor(const QString &text)
{
    return text.isEmpty() ? QString() : text + QLatin1Char(' ');
}

bool VoiceDictation::press(const QString &currentText)
{
    // A refused press stays refused until release(), so later moves of the same press return false
    // without a second toast.
    if (m_isRecording || m_refused || !m_speechRecognizer)
        return false;
    if (const std::optional<QString> reason = m_speechRecognizer->unavailableReason()) {
        m_refused = true;
        Q_EMIT refusedChanged();
        postShowToast(m_center, AlertToastData::error(*reason));
        return false;
    }

    const quint64 dictation = ++m_dictation;
    QPointer<VoiceDictation> self(this);
    // The dictation number makes a late result from an earlier press, or one after this object is
    // deleted, do nothing.
    m_speechRecognizer->setTextHandler([self, dictation](const QString &transcription) {
        if (!self || !self->m_isRecording || self->m_dictation != dictation)
            return;
        Q_EMIT self->textDictated(self->m_startingText + transcription);
    });
    m_speechRecognizer->setOnStopped([self, dictation] {
        if (self && self->m_dictation == dictation)
            self->setRecording(false);
    });
    // Read after both setters have bumped the generation, so it matches only this pair of
    // handlers.
    m_handlersGeneration = m_speechRecognizer->handlersGeneration();

    const QString startingText = startingTextFor(currentText);
    if (startingText != m_startingText) {
        m_startingText = startingText;
        Q_EMIT startingTextChanged();
    }
    setRecording(true);
    m_speechRecognizer->requestAuthorization();
    return true;
}

void VoiceDictation::release()
{
    if (m_refused) {
        m_refused = false;
        Q_EMIT refusedChanged();
    }
    // The field leaves voice mode even when another field owns the recognizer; only the stop is
    // skipped.
    setRecording(false);
    if (!ownsRecognizer())
        return;
    m_speechRecognizer->setTextHandler(nullptr);
    m_handlersGeneration = m_speechRecognizer->handlersGeneration();
    m_speechRecognizer->stopRecording();
}

void VoiceDictation::beginPress()
{
    m_tapTime->start(tapInterval);
}

void VoiceDictation::endPress(bool moved)
{
    // Read before stop(): lifted within 500 ms, unmoved and not refused, the press counts as a
    // tap.
    const bool tap = !moved && !m_refused && m_tapTime->isActive();
    m_tapTime->stop();
    release();
    if (tap)
        showPressAndHoldToast();
}

bool VoiceDictation::ownsRecognizer() const
{
    // m_dictation != 0 keeps a field that never pressed, with stored generation 0, from matching
    // an untouched recognizer.
    return m_speechRecognizer && m_dictation != 0 && m_speechRecognizer->handlersGeneration() == m_handlersGeneration;
}

void VoiceDictation::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

void VoiceDictation::showPressAndHoldToast()
{
    postShowToast(m_center, AlertToastData::systemImage(QStringLiteral("Press and hold to speak."),
                                                        QStringLiteral("info.circle"), AlertToastData::standardOrange()));
}

} // namespace plumbrook
