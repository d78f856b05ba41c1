#pragma once

#include "platform/speech/RecognitionBackend.h"

#include <atomic>
#include <mutex>

namespace plumbrook {

/**
 * Recognition with pocketsphinx and its en-US model. Loading the model takes a
 * noticeable time, so one idle decoder is kept for the next dictation.
 */
class PocketSphinxBackend final : public RecognitionBackend
{
public:
    explicit PocketSphinxBackend(QString modelDirectory = defaultModelDirectory());
    ~PocketSphinxBackend() override;

    // The en-US model folder of the installed pocketsphinx.
    static QString defaultModelDirectory();

    QString localeIdentifier() const override;
    bool isAvailable() const override;
    std::unique_ptr<RecognitionSession> startSession(SpeechError &error) override;

private:
    class Decoder;
    class Session;

    bool modelFilesPresent() const;
    std::unique_ptr<Decoder> takeDecoder(SpeechError &error);
    void giveBack(std::unique_ptr<Decoder> decoder);

    const QString m_modelDirectory;
    std::mutex m_mutex;
    std::unique_ptr<Decoder> m_idleDecoder;
    std::atomic<bool> m_loadFailed{false};
};

} // namespace plumbrook
