#pragma once

#include "platform/speech/AudioSource.h"
#include "platform/speech/RecognitionBackend.h"

#include <QtPlugin>

#include <memory>

namespace plumbrook {

/**
 * The real recognizer and microphone: pocketsphinx and QtMultimedia, kept in a plugin of their own
 * (plumbrook_speech_engine) that is loaded when dictation is first used, not at start.
 */
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;
    /** pocketsphinx with its installed en-US model. */
    virtual std::shared_ptr<RecognitionBackend> newBackend() = 0;
    /** The default audio input device. */
    virtual std::unique_ptr<AudioSource> newMicrophone() = 0;

    /** The plugin's engine, loaded on first use; null (logged) when it cannot be loaded. Thread-safe. */
    static SpeechEngine *load();
};

} // namespace plumbrook

#define PLUMBROOK_SPEECH_ENGINE_IID "org.plumbrook.SpeechEngine/1"
Q_DECLARE_INTERFACE(plumbrook::SpeechEngine, PLUMBROOK_SPEECH_ENGINE_IID)
