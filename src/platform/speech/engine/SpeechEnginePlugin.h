#pragma once

#include "platform/speech/SpeechEngine.h"

#include <QObject>

namespace plumbrook {

/** The speech engine plugin's root object: pocketsphinx and the QtMultimedia microphone. */
class SpeechEnginePlugin : public QObject, public SpeechEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLUMBROOK_SPEECH_ENGINE_IID)
    Q_INTERFACES(plumbrook::SpeechEngine)

public:
    std::shared_ptr<RecognitionBackend> newBackend() override;
    std::unique_ptr<AudioSource> newMicrophone() override;
};

} // namespace plumbrook
