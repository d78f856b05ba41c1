/*
 * Creates the plugin's speech parts: each newBackend() call returns a new PocketSphinxBackend
 * using its default model folder, and each newMicrophone() call returns a new
 * MicrophoneAudioSource.
 */
#include "SpeechEnginePlugin.h"

#include "platform/speech/engine/MicrophoneAudioSource.h"
#include "platform/speech/engine/PocketSphinxBackend.h"

namespace plumbrook {

std::shared_ptr<RecognitionBackend> SpeechEnginePlugin::newBackend()
{
    return std::make_shared<PocketSphinxBackend>();
}

std::unique_ptr<AudioSource> SpeechEnginePlugin::newMicrophone()
{
    return std::make_unique<MicrophoneAudioSource>();
}

} // namespace plumbrook
