/*
 * Maps each restore refusal reason to the sentence shown under "Unable to restore".
 */
#include "backup/RestoreError.h"

namespace plumbrook {

QString RestoreError::reasonText() const
{
    // Every enumerator but Failed returns its own sentence.
    switch (reason) {
    case Reason::NotAnArchive:
        return QStringLiteral("The file is not a zip archive.");
    case Reason::Damaged:
        return QStringLiteral("The archive is damaged or incomplete.");
    case Reason::DamagedStore:
        return QStringLiteral("The backup's store is damaged.");
    case Reason::NotABackup:
        return QStringLiteral("The archive is not a Plumbrook backup.");
    case Reason::NewerVersion:
        return QStringLiteral("The backup was made by a newer version of Plumbrook.");
    case Reason::UnsafeContent:
        return QStringLiteral("The archive holds unsafe names or files.");
    case Reason::Encrypted:
        return QStringLiteral("The archive is encrypted.");
    case Reason::UnsupportedMethod:
        return QStringLiteral("The archive uses a compression method Plumbrook cannot read.");
    case Reason::LongNames:
        return QStringLiteral("The archive holds file names too long for this system.");
    case Reason::ForeignStore:
        return QStringLiteral("The backup's store holds more than Plumbrook's own data.");
    case Reason::UnknownStore:
        return QStringLiteral("The backup's store was not made by Plumbrook.");
    case Reason::Oversized:
        return QStringLiteral("The archive would unpack to far more than its size.");
    case Reason::SettingsTooLarge:
        return QStringLiteral("The backup's settings are too large.");
    case Reason::NoSpace:
        // NoSpace is a refusal made before anything changes, because the free space falls short.
        // DiskFull means a write ran out of room during the restore.
        return QStringLiteral("There is not enough free space to restore it.");
    case Reason::Busy:
        return QStringLiteral("Another backup or restore is running.");
    case Reason::DiskFull:
        return QStringLiteral("The disk is full. Free some space and try again.");
    case Reason::StoreInUse:
        return QStringLiteral("The store is in use by another program. Close it and try again.");
    case Reason::Failed:
        // Failed falls through to the shared sentence at the end. A value that matches no
        // enumerator ends there too.
        break;
    }
    // The fallback sentence for Failed and any other value.
    return QStringLiteral("It could not be put in place.");
}

} // namespace plumbrook
