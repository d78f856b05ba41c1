/*
 * Builds the paths of the model's acoustic model directory, language model and dictionary under a
 * given directory, and checks that all three exist as the right kind of entry.
 */
#include "platform/speech/SpeechModel.h"

#include <QDir>
#include <QFileInfo>

namespace plumbrook::speech_model {

QString localeIdentifier()
{
    return QStringLiteral("en-US");
}

QString defaultDirectory()
{
    return QStringLiteral(PLUMBROOK_POCKETSPHINX_MODELDIR "/en-us");
}

QString acousticModelPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("en-us"));
}

QString languageModelPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("en-us.lm.bin"));
}

QString dictionaryPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("cmudict-en-us.dict"));
}

bool present(const QString &dir)
{
    // The acoustic model must be a directory and the other two must be regular files; if any one
    // is missing, the model counts as absent.
    return QFileInfo(acousticModelPath(dir)).isDir() && QFileInfo(languageModelPath(dir)).isFile()
        && QFileInfo(dictionaryPath(dir)).isFile();
}

} // namespace plumbrook::speech_model
