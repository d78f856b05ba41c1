#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace plumbrook {

/**
 * The name of the temporary file of a write of `target`, in the target's folder: ".plumbrook-write.",
 * the target's name, a dot and six random letters or digits. Every file the app writes whole is
 * written under such a name first and renamed to its own; no person or other program names a file
 * so, which lets the launch cleanup delete what a write cut off left, and nothing else.
 */
QByteArray temporaryNameFor(const QByteArray &target);

/** Whether `fileName` (a name without its folder) has the shape temporaryNameFor() gives. */
bool isTemporaryName(const QString &fileName);

/**
 * The target of `fileName` when it is named as earlier versions named the temporary file of a
 * write, "<target>." and six letters or digits; empty for any other name. A person's copy may be
 * named so too ("photo.jpeg.backup"), so such a file is never deleted on the strength of its name.
 */
QString earlierTemporaryTarget(const QString &fileName);

/**
 * When this process started, as the system tells it; no later than the first call. A file last
 * modified well before it was not being written by this process.
 */
QDateTime processStartTime();

} // namespace plumbrook
