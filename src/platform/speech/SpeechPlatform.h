#pragma once

#include "platform/speech/AudioEngine.h"
#include "platform/speech/PlatformSpeechRecognizer.h"

#include <functional>
#include <memory>

namespace plumbrook {

// Answers whether dictation may run now.
using SpeechAuthorizer = std::function<SpeechAuthorizationStatus()>;

/** The platform pieces a speech recognizer runs on; tests swap in fakes. */
struct SpeechPlatform
{
    std::shared_ptr<RecognitionBackend> backend; // null: no recognizer for the locale
    std::unique_ptr<AudioSource> audioSource;
    SpeechAuthorizer authorize;                  // empty: authorizeDictation()

    // pocketsphinx with its en-US model, listening to the default microphone.
    static SpeechPlatform system();
};

// Authorized when there is an input to capture and a recognizer whose model is
// present; restricted otherwise.
SpeechAuthorizationStatus authorizeDictation(const AudioEngine &engine,
                                             PlatformSpeechRecognizer *recognizer);

} // namespace plumbrook
