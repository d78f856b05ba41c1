#pragma once

#include <QString>

#include <optional>

namespace plumbrook {

/** Why an archive was not restored: what the user is told, and the detail that is logged. */
struct RestoreError
{
    enum class Reason {
        /** Not a zip archive at all, or not a file. */
        NotAnArchive,
        /** Truncated, failing its CRC, sizes that do not match the data, settings that cannot be read. */
        Damaged,
        /** A store that cannot be opened or read, fails its integrity check, or holds values of the wrong type. */
        DamagedStore,
        /** A zip archive without the store of a backup. */
        NotABackup,
        /** A store or settings of a later schema. */
        NewerVersion,
        /** Names that would leave their folder, links, a file where a folder goes. */
        UnsafeContent,
        /** Entries only a password opens. */
        Encrypted,
        /** Entries compressed otherwise than stored or deflated (bzip2, LZMA, Deflate64…). */
        UnsupportedMethod,
        /** A name longer than the file system takes. */
        LongNames,
        /** A store with tables, triggers, views or indexes this app never makes. */
        ForeignStore,
        /** A store whose tables and indexes are not those of any version of the app. */
        UnknownStore,
        /** Entries that share or overlap data, or inflate far beyond the archive's size. */
        Oversized,
        /** A settings file larger than any the app writes. */
        SettingsTooLarge,
        /** More than the free space. */
        NoSpace,
        /** Another backup or restore holds the state. */
        Busy,
        /** The disk has no room left for what the restore writes (its lock, the store's copy). */
        DiskFull,
        /** Another program holds a lock on the live store that the swap needs. */
        StoreInUse,
        /** Writing or swapping in failed; the live state was put back. */
        Failed,
    };

    Reason reason = Reason::Failed;
    QString detail;

    /** The sentence shown under "Unable to restore". */
    QString reasonText() const;

    friend bool operator==(const RestoreError &, const RestoreError &) = default;
};

/** A restore step's outcome: success, or a RestoreError. */
class [[nodiscard]] RestoreResult
{
public:
    /** Success. */
    RestoreResult() = default;
    RestoreResult(RestoreError::Reason reason, QString detail)
        : m_error(RestoreError{reason, std::move(detail)})
    {
    }

    explicit operator bool() const { return !m_error.has_value(); }
    const RestoreError &error() const { return *m_error; }

private:
    std::optional<RestoreError> m_error;
};

} // namespace plumbrook
