/*
 * Assembles the production speech platform from wrappers that put off loading the engine plugin
 * until it is really needed. EngineBackend answers availability from the model files until the
 * plugin's backend is loaded, and from that backend afterwards. EngineMicrophone loads the
 * plugin's microphone on first use and re-emits its signals as its own. SpeechEngine::load keeps
 * the plugin's engine for the whole process. authorizeDictation grants dictation only when a
 * recognizer is available and the audio engine has an input.
 */
#include "platform/speech/SpeechPlatform.h"

#include "platform/plugins/Plugins.h"
#include "platform/speech/SpeechEngine.h"
#include "platform/speech/SpeechModel.h"

#include <mutex>

namespace plumbrook {

Q_LOGGING_CATEGORY(lcSpeech, "plumbrook.speech")

SpeechEngine *SpeechEngine::load()
{
    // A function-local static is initialised once, even under concurrent calls, so the plugin load
    // is tried at most once and a failed load stays null for every later call.
    static SpeechEngine *const engine = plugins::load<SpeechEngine>(QStringLiteral("plumbrook_speech_engine"));
    return engine;
}

namespace {

// The engine's recognizer, loaded with the engine when the first session starts. Until then its
// availability is whether the model's files are there, which needs no engine.
class EngineBackend final : public RecognitionBackend
{
public:
    QString localeIdentifier() const override { return speech_model::localeIdentifier(); }

    bool isAvailable() const override
    {
        if (const std::shared_ptr<RecognitionBackend> backend = loaded())
            return backend->isAvailable();
        // Checking the files here answers availability without pulling in the plugin.
        return speech_model::present(speech_model::defaultDirectory());
    }

    std::unique_ptr<RecognitionSession> startSession(SpeechError &error) override
    {
        // Sessions start on worker threads, and the mutex in load() keeps two concurrent first
        // sessions from each creating a backend.
        const std::shared_ptr<RecognitionBackend> backend = load();
        if (!backend) {
            error.message = QStringLiteral("The speech engine could not be loaded");
            return nullptr;
        }
        return backend->startSession(error);
    }

private:
    // Reads under the same mutex as load(), because isAvailable may run on another thread while a
    // session is loading the backend.
    std::shared_ptr<RecognitionBackend> loaded() const
    {
        std::lock_guard lock(m_mutex);
        return m_backend;
    }

    std::shared_ptr<RecognitionBackend> load()
    {
        std::lock_guard lock(m_mutex);
        if (!m_backend) {
            if (SpeechEngine *engine = SpeechEngine::load())
                m_backend = engine->newBackend();
        }
        return m_backend;
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<RecognitionBackend> m_backend;
};

// The engine's microphone, loaded with the engine when the input is first asked for.
class EngineMicrophone final : public AudioSource
{
public:
    bool isDeviceAvailable() const override
    {
        // Unlike the backend, this query does load the engine, because only the plugin's
        // microphone can report on the device.
        const AudioSource *input = source();
        return input && input->isDeviceAvailable();
    }

    bool start(SpeechError &error) override
    {
        AudioSource *input = source();
        if (!input) {
            error.message = QStringLiteral("The speech engine could not be loaded");
            return false;
        }
        return input->start(error);
    }

    void stop() override
    {
        // Stops only a source that has already been loaded, so stopping before any start loads
        // nothing.
        if (m_source)
            m_source->stop();
    }

private:
    AudioSource *source() const
    {
        // m_loadFailed makes a failed load stick, so later calls return null without trying the
        // plugin again.
        if (!m_source && !m_loadFailed) {
            SpeechEngine *engine = SpeechEngine::load();
            m_source = engine ? engine->newMicrophone() : nullptr;
            m_loadFailed = !m_source;
            if (m_source) {
                // Forwarding the loaded source's signals to this object's signals means that
                // listeners connected to the wrapper receive the captured audio and the stream
                // end.
                connect(m_source.get(), &AudioSource::audioCaptured, this, &AudioSource::audioCaptured);
                connect(m_source.get(), &AudioSource::streamEnded, this, &AudioSource::streamEnded);
            }
        }
        return m_source.get();
    }

    mutable std::unique_ptr<AudioSource> m_source;
    mutable bool m_loadFailed = false;
};

} // namespace

SpeechPlatform SpeechPlatform::system()
{
    SpeechPlatform platform;
    platform.backend = std::make_shared<EngineBackend>();
    platform.audioSource = std::make_unique<EngineMicrophone>();
    return platform;
}

SpeechAuthorizationStatus authorizeDictation(const AudioEngine &engine,
                                             PlatformSpeechRecognizer *recognizer)
{
    // The checks short-circuit: a null recognizer gives Restricted without any call, and
    // isAvailable may also emit availabilityChanged.
    if (recognizer && recognizer->isAvailable() && engine.isInputAvailable())
        return SpeechAuthorizationStatus::Authorized;
    return SpeechAuthorizationStatus::Restricted;
}

} // namespace plumbrook
