#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace plumbrook {

/**
 * A name for the temporary file of a write of `target`: "<target>." and six random letters or
 * digits, at least one of them a digit, so that it never looks like a word: the launch cleanup
 * leaves "<name>.backup" and its kind beside the settings alone, as a user's own copy.
 */
QByteArray temporaryNameFor(const QByteArray &target);

/**
 * The target of the temporary file named `name`, when the name is the one writeWholeFile gives
 * the temporary file of a write beside its target: "<target>." followed by six letters or
 * digits. Empty for any other name. Such a file outlives its write only when the process ended
 * between the write and the rename.
 */
QString wholeFileTarget(const QString &name);

/**
 * When this process started, as the system tells it; no later than the first call. A file last
 * modified well before it was not being written by this process.
 */
QDateTime processStartTime();

} // namespace plumbrook
