#pragma once

#include <QString>
#include <QStringList>

namespace plumbrook::testing {

// Speaks `text` with espeak-ng into a 16 kHz mono 16-bit WAV at `path`, with any further sox
// effects (e.g. {"pad", "0", "3"} for trailing silence). Records a test failure when a tool fails.
bool makeSpokenWav(const QString &text, const QString &path, const QStringList &soxEffects = {});

} // namespace plumbrook::testing
