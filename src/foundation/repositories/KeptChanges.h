#pragma once

#include "foundation/repositories/IssueTexts.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace plumbrook {

/**
 * The changes the app told the user it kept for a busy or full store, on disk in the state
 * folder, so that they outlive a quit and a crash: issue texts, and the thumbnail rows of
 * redrawn photographs. The next launch stores them once the store takes them.
 *
 * The file is written whole (a new file renamed over the old one) on every change, never
 * through a symbolic link, and removed once nothing is kept; a link or a folder in its place is
 * left alone, and nothing is kept on disk while it is there. It only ever holds the latest
 * kept state: when it cannot be written, the older file is removed rather than left to bring
 * back older texts at the next launch, and isOnDisk() turns false until a write succeeds.
 *
 * Thread-safe: the issue saves keep texts from the UI thread, the thumbnail worker its rows
 * from its pool. Writes are small and run on the calling thread, in the order they are asked for.
 */
class KeptChanges : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *fileName = "kept-changes.json";

    /** What the file holds: texts by issue, thumbnail rows (the file name, or none to clear) by photograph. */
    struct Contents
    {
        QHash<QString, IssueTexts> issues;
        QHash<QString, std::optional<QString>> thumbnails;

        bool isEmpty() const { return issues.isEmpty() && thumbnails.isEmpty(); }
        friend bool operator==(const Contents &, const Contents &) = default;
    };

    explicit KeptChanges(QString filePath, QObject *parent = nullptr);

    /** The app's file, in its state folder. */
    static QString appFile();

    /**
     * Reads what an earlier run kept and takes it as its own, to be stored and let go as this
     * run goes on. A file that cannot be read, or holds an entry that is not whole, is moved aside
     * (<file>.unreadable, -2, …), never overwritten, and its whole entries are kept in a new file;
     * one with no entries at all is removed; a link or a folder is left alone and not read. Call
     * once, before anything is kept.
     */
    Contents load();

    /** The thumbnail file names that `filePath` keeps rows for; empty when it cannot be read. */
    static QSet<QString> thumbnailNames(const QString &filePath);

    /** Keeps the issue's latest texts; true when the file holds them. */
    bool keepIssue(const QString &issueId, const IssueTexts &texts);
    /** Keeps the texts of several issues in one write; true when the file holds everything kept. */
    bool keepIssues(const QHash<QString, IssueTexts> &issues);
    /** The issue's texts are stored, or no longer wanted. */
    void forgetIssue(const QString &issueId);
    /** Whether the file holds (or is to hold) texts of the issue. */
    bool namesIssue(const QString &issueId) const;

    /** Keeps the photograph's thumbnail row for the next write of the store. */
    void keepThumbnail(const QString &imageId, const std::optional<QString> &thumbLocation);
    void forgetThumbnail(const QString &imageId);

    Contents contents() const;
    bool isEmpty() const;
    /** Whether the file holds everything kept (true when nothing is). */
    bool isOnDisk() const;

    const QString &filePath() const { return m_filePath; }

Q_SIGNALS:
    /** Something was kept or let go, or the file was written or could not be. From any thread. */
    void changed();

private:
    /** Writes the file as m_contents stands (removes it when empty); m_mutex held. */
    void writeLocked();
    void update(const std::function<bool(Contents &)> &change);

    const QString m_filePath;
    mutable QMutex m_mutex;
    Contents m_contents;
    bool m_onDisk = true;
};

} // namespace plumbrook
