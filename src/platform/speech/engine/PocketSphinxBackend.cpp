/*
 * Recognises speech with pocketsphinx and reuses a loaded decoder across sessions. startSession
 * takes the idle decoder or loads a new one from the model directory, then begins an utterance.
 * The session feeds raw samples and ends the utterance itself once speech is followed by silence.
 * When destroyed, it closes any open utterance and hands the decoder back. At most one decoder is
 * kept idle, and a failed load makes the backend unavailable until a later load succeeds.
 */
#include "platform/speech/engine/PocketSphinxBackend.h"

#include "platform/speech/SpeechModel.h"

#include <QFile>

#include <pocketsphinx.h>

namespace plumbrook {

namespace {

QString hypothesis(ps_decoder_t *decoder)
{
    const char *text = ps_get_hyp(decoder, nullptr);
    // Returns an empty string while there is no hypothesis yet, and trims surrounding whitespace
    // otherwise.
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

} // namespace

/** One loaded pocketsphinx decoder with its configuration. */
class PocketSphinxBackend::Decoder
{
public:
    static std::unique_ptr<Decoder> load(const QString &dir)
    {
        // QFile::encodeName gives the local 8-bit file-name encoding that the C library's path
        // arguments expect.
        const QByteArray hmm = QFile::encodeName(speech_model::acousticModelPath(dir));
        const QByteArray lm = QFile::encodeName(speech_model::languageModelPath(dir));
        const QByteArray dict = QFile::encodeName(speech_model::dictionaryPath(dir));
        // The library logs every step of loading and decoding: keep the console for our own
        // lines. An utterance ends after 1.5 s of silence, so a short pause does not end dictation.
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm",
                                       lm.constData(), "-dict", dict.constData(), "-vad_postspeech",
                                       "150", "-logfn", "/dev/null", nullptr);
        if (!config)
            return nullptr;
        ps_decoder_t *decoder = ps_init(config);
        if (!decoder) {
            // When ps_init fails, the config is freed here because no Decoder takes ownership of
            // it.
            cmd_ln_free_r(config);
            return nullptr;
        }
        return std::unique_ptr<Decoder>(new Decoder(config, decoder));
    }

    ~Decoder()
    {
        // The decoder is freed before the config, in the reverse order of creation.
        ps_free(m_decoder);
        cmd_ln_free_r(m_config);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    ps_decoder_t *get() const { return m_decoder; }

private:
    Decoder(cmd_ln_t *config, ps_decoder_t *decoder) : m_config(config), m_decoder(decoder) {}

    cmd_ln_t *m_config;
    ps_decoder_t *m_decoder;
};

/** One utterance on a borrowed decoder; gives the decoder back when done. */
class PocketSphinxBackend::Session final : public RecognitionSession
{
public:
    Session(PocketSphinxBackend *owner, std::unique_ptr<Decoder> decoder)
        : m_owner(owner), m_decoder(std::move(decoder))
    {
    }

    ~Session() override
    {
        // An utterance that was begun but never ended by end() is closed here, so the decoder goes
        // back ready for the next session.
        if (!m_ended)
            ps_end_utt(m_decoder->get());
        m_owner->giveBack(std::move(m_decoder));
    }

    bool begin()
    {
        // A negative result is a failure, and marking m_ended then keeps the destructor from
        // ending an utterance that never started.
        m_ended = ps_start_utt(m_decoder->get()) < 0;
        return !m_ended;
    }

    DecodeStep process(const PcmBuffer &audio) override
    {
        // After the utterance has ended, further audio is ignored with an empty step that carries
        // no error and is not marked ended.
        if (m_ended)
            return {};
        const auto *samples = reinterpret_cast<const int16 *>(audio.constData());
        // The byte count becomes a sample count: 3200 bytes are 1600 samples, or 100 ms at 16 kHz.
        const auto count = static_cast<size_t>(audio.size() / speechBytesPerFrame);
        if (ps_process_raw(m_decoder->get(), samples, count, FALSE, FALSE) < 0)
            return {{}, false, SpeechError{QStringLiteral("Speech decoding failed")}};
        const bool inSpeech = ps_get_in_speech(m_decoder->get()) != 0;
        // The flag sticks: once speech has been heard, the first block back out of speech ends the
        // utterance, and silence before any speech never ends it.
        m_heardSpeech = m_heardSpeech || inSpeech;
        if (m_heardSpeech && !inSpeech)
            return end();
        return {hypothesis(m_decoder->get()), false, {}};
    }

    // If the utterance has already ended, finish returns an empty step that is not marked ended.
    DecodeStep finish() override { return m_ended ? DecodeStep{} : end(); }

private:
    DecodeStep end()
    {
        m_ended = true;
        if (ps_end_utt(m_decoder->get()) < 0)
            return {{}, true, SpeechError{QStringLiteral("Speech decoding failed")}};
        return {hypothesis(m_decoder->get()), true, {}};
    }

    PocketSphinxBackend *m_owner;
    std::unique_ptr<Decoder> m_decoder;
    bool m_heardSpeech = false;
    bool m_ended = false;
};

PocketSphinxBackend::PocketSphinxBackend(QString modelDirectory)
    : m_modelDirectory(std::move(modelDirectory))
{
}

PocketSphinxBackend::~PocketSphinxBackend() = default;

QString PocketSphinxBackend::defaultModelDirectory()
{
    return speech_model::defaultDirectory();
}

QString PocketSphinxBackend::localeIdentifier() const
{
    return speech_model::localeIdentifier();
}

bool PocketSphinxBackend::modelFilesPresent() const
{
    return speech_model::present(m_modelDirectory);
}

bool PocketSphinxBackend::isAvailable() const
{
    // The model files are checked on each call, so removing them makes the backend unavailable at
    // once.
    return !m_loadFailed && modelFilesPresent();
}

std::unique_ptr<RecognitionSession> PocketSphinxBackend::startSession(SpeechError &error)
{
    auto decoder = takeDecoder(error);
    if (!decoder)
        return nullptr;
    auto session = std::make_unique<Session>(this, std::move(decoder));
    if (!session->begin()) {
        error.message = QStringLiteral("Speech decoding could not start");
        return nullptr;
    }
    return session;
}

std::unique_ptr<PocketSphinxBackend::Decoder> PocketSphinxBackend::takeDecoder(SpeechError &error)
{
    {
        std::lock_guard lock(m_mutex);
        // The lock guards only the idle slot, and loading happens outside it, so two sessions
        // starting together can each load their own decoder.
        if (m_idleDecoder)
            return std::move(m_idleDecoder);
    }
    if (!modelFilesPresent()) {
        error.message = QStringLiteral("Speech model not found in ") + m_modelDirectory;
        return nullptr;
    }
    auto decoder = Decoder::load(m_modelDirectory);
    // A successful load clears the flag, so a model that loads later makes the backend available
    // again.
    m_loadFailed = !decoder;
    if (!decoder)
        error.message = QStringLiteral("Speech model could not be loaded from ") + m_modelDirectory;
    return decoder;
}

void PocketSphinxBackend::giveBack(std::unique_ptr<Decoder> decoder)
{
    std::lock_guard lock(m_mutex);
    // If a decoder is already idle, the returned one is destroyed when the parameter goes out of
    // scope.
    if (!m_idleDecoder)
        m_idleDecoder = std::move(decoder);
}

} // namespace plumbrook
