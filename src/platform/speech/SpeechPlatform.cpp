#include "platform/speech/SpeechPlatform.h"

#include "platform/speech/MicrophoneAudioSource.h"
#include "platform/speech/PocketSphinxBackend.h"

namespace plumbrook {

Q_LOGGING_CATEGORY(lcSpeech, "plumbrook.speech")

SpeechPlatform SpeechPlatform::system()
{
    SpeechPlatform platform;
    platform.backend = std::make_shared<PocketSphinxBackend>();
    platform.audioSource = std::make_unique<MicrophoneAudioSource>();
    return platform;
}

SpeechAuthorizationStatus authorizeDictation(const AudioEngine &engine,
                                             PlatformSpeechRecognizer *recognizer)
{
    if (recognizer && recognizer->isAvailable() && engine.isInputAvailable())
        return SpeechAuthorizationStatus::Authorized;
    return SpeechAuthorizationStatus::Restricted;
}

} // namespace plumbrook
