#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace plumbrook {

Q_DECLARE_LOGGING_CATEGORY(lcSpeech)

/** Audio as the speech layer carries it: signed 16-bit little-endian PCM, mono, at speechSampleRate. */
using PcmBuffer = QByteArray;

inline constexpr int speechSampleRate = 16000;
inline constexpr int speechBytesPerFrame = 2;

/** The whole text a recognition task has recognised so far. */
struct SpeechRecognitionResult
{
    QString bestTranscription;
    bool isFinal = false;
};

/** Why capture or recognition failed, in a short message. */
struct SpeechError
{
    QString message;
};

/** What the platform answers when asked whether dictation may run. */
enum class SpeechAuthorizationStatus { NotDetermined, Denied, Restricted, Authorized };

} // namespace plumbrook
