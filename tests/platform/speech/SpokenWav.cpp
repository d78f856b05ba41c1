/*
 * Builds speech WAV fixtures by running two command-line tools. espeak-ng speaks the text into an
 * intermediate file beside the target, and sox converts that file to 16 kHz, mono, 16-bit and
 * applies any extra effects. Problems are recorded as non-fatal GoogleTest failures, and the
 * result is false.
 */
#include "SpokenWav.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace plumbrook::testing {

namespace {

// Looks the program up on the search path and waits up to 30 seconds. A missing tool, a timeout, a
// crash or a non-zero exit each record a failure, with stderr where the tool ran.
bool run(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/lib.sh lists it)";
        return false;
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace

bool makeSpokenWav(const QString &text, const QString &path, const QStringList &soxEffects)
{
    const QString spoken = path + QStringLiteral(".espeak.wav");
    // && leaves sox unrun when espeak-ng fails; the intermediate .espeak.wav file stays next to
    // path.
    return run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, text})
        && run(QStringLiteral("sox"), QStringList{spoken, QStringLiteral("-r"), QStringLiteral("16000"),
                                                  QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                  QStringLiteral("16"), path}
                                          + soxEffects);
}

} // namespace plumbrook::testing
