#pragma once

#include <QString>

/** The installed pocketsphinx en-US model: where its files are, and whether they are all there. */
namespace plumbrook::speech_model {

QString localeIdentifier();
QString defaultDirectory();
QString acousticModelPath(const QString &dir);
QString languageModelPath(const QString &dir);
QString dictionaryPath(const QString &dir);
bool present(const QString &dir);

} // namespace plumbrook::speech_model
