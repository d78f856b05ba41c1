#pragma once

#include "platform/speech/SpeechTypes.h"

#include <memory>
#include <optional>

namespace plumbrook {

/** What one decoding step yields: the hypothesis so far, or why decoding failed. */
struct DecodeStep
{
    QString hypothesis;
    bool utteranceEnded = false; // the speaker fell silent after speaking; the hypothesis is final
    std::optional<SpeechError> error;
};

/** Decodes one utterance. Used from one thread at a time. */
class RecognitionSession
{
public:
    virtual ~RecognitionSession() = default;
    virtual DecodeStep process(const PcmBuffer &audio) = 0;
    // No more audio will come: the final hypothesis.
    virtual DecodeStep finish() = 0;
};

/** A recognition engine for one locale. Sessions are started and used on a worker thread. */
class RecognitionBackend
{
public:
    virtual ~RecognitionBackend() = default;
    virtual QString localeIdentifier() const = 0;
    // Thread-safe.
    virtual bool isAvailable() const = 0;
    // Null with error set when the engine cannot decode now (e.g. its model does not load).
    virtual std::unique_ptr<RecognitionSession> startSession(SpeechError &error) = 0;
};

} // namespace plumbrook
