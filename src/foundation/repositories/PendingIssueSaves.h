#pragma once

#include "foundation/records/IssueListItemModel.h"
#include "foundation/repositories/IssueTexts.h"
#include "foundation/ui/TaskResult.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace plumbrook {

class Clock;
class ClockTimer;
class IssueDetailsRepository;
class KeptChanges;

/**
 * The issue texts that the user changed and the store does not hold yet, for the whole app.
 *
 * The issue screen stages each change here, and saves after the pause in typing and when it is
 * left. A screen that is about to read issues calls flush() first: the store runs its work in the
 * order it was posted, so the read sees every change staged until then, also the change of an
 * issue screen that is still on its way out.
 *
 * A busy or full store keeps the texts: they are written again every retryDelay until they are
 * stored, also after their screen is gone. Any other failure (the issue was deleted) drops them.
 * Kept texts are also written to the app's KeptChanges, so that they outlive a quit or a crash
 * and the next launch stores them (adoptKept()); the file follows each newer change of a kept
 * issue before the store is given it, so it never holds texts older than the store's.
 *
 * UI thread only; one for the app, made by the container.
 */
class PendingIssueSaves : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryDelay{3000};

    /** Without `kept`, kept texts live in memory only. */
    PendingIssueSaves(std::shared_ptr<IssueDetailsRepository> repository, std::shared_ptr<Clock> clock,
                      std::shared_ptr<KeptChanges> kept = nullptr, QObject *parent = nullptr);
    ~PendingIssueSaves() override;

    /** The issue's texts as they now stand; written by the next save() or flush(). */
    void stage(const QString &issueId, const IssueTexts &texts);
    /**
     * Stages the texts and writes them now, unless exactly these are being written already. The
     * future tells how this write went; when the store was busy or full, its message says that
     * the change is kept, and the texts are written again later.
     */
    QFuture<TaskResult<IssueListItemModel>> save(const QString &issueId, const IssueTexts &texts);
    /** Writes every staged change that is not on its way to the store yet. */
    void flush();
    /**
     * Writes every change the store does not hold yet to the kept changes, so that a quit loses
     * none of them; true when the file holds them all (or there are none).
     */
    bool keepAllForQuit();
    /**
     * For the app's last moments, when no event loop runs: keeps every change the store does not
     * hold yet on disk, then writes them to the store and waits for each write, until one finds
     * the store unable to take it (busy, full, gone, or the write failed outright); what is not
     * stored stays kept for the next launch. Returns how many issues' changes are not stored.
     */
    int storeBeforeQuit();
    /**
     * Takes texts that an earlier run kept and writes them now, as kept changes: stored once the
     * store takes them, dropped when their issue is gone. An issue with a change of this run is
     * left as it is: that change is newer.
     */
    void adoptKept(const QHash<QString, IssueTexts> &kept);
    /** Forgets the issue's texts: the issue is gone. */
    void discard(const QString &issueId);

    /** Whether the store may not hold the issue's latest texts yet. */
    bool isPending(const QString &issueId) const { return m_entries.contains(issueId); }
    /** The issue's latest texts when the store may not hold them yet: newer than what it reads. */
    std::optional<IssueTexts> pendingTexts(const QString &issueId) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    /** Every issue whose latest texts the store may not hold yet, with those texts. */
    QHash<QString, IssueTexts> pendingChanges() const;

    /** What a failed save says when its change is kept for later: on the disk, or in memory only. */
    static GeneralError keptForLater(const GeneralError &error, bool onDisk);

Q_SIGNALS:
    /** A change that the store could not take at first is stored now: screens may show it. */
    void keptChangeStored(const QString &issueId);
    /** An issue's change left the queue: stored, dropped or discarded. */
    void pendingChanged();

private:
    using Outcome = TaskResult<IssueListItemModel>;
    /** Those who asked for one write, each with a future of its own (a future takes one continuation). */
    using Waiters = std::vector<std::shared_ptr<QPromise<Outcome>>>;

    struct Entry
    {
        IssueTexts texts;
        quint64 version = 0; // raised by each staged change
        quint64 posted = 0; // the latest version handed to the store
        int inFlight = 0;
        bool retry = false; // the store could not take it; try again on the timer
        bool kept = false; // a save was told that the change is kept for later
        std::shared_ptr<Waiters> waiters; // of the latest write
    };

    static QFuture<Outcome> waitFor(Waiters &waiters);
    void write(const QString &issueId, Entry &entry);
    void written(const QString &issueId, quint64 version, const Outcome &result);
    /** Keeps the issue's latest texts for the retry; false when the kept changes' file could not hold them. */
    bool keepForRetry(const QString &issueId);
    void retryNow();
    /** Removes the issue's entry and its kept texts. */
    void done(const QString &issueId);
    /** The store's answer to a write at quit; none when the future was cancelled or threw. */
    static std::optional<Outcome> waitForStore(QFuture<Outcome> stored);

    std::shared_ptr<IssueDetailsRepository> m_repository;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<KeptChanges> m_kept;
    std::unique_ptr<ClockTimer> m_retry;
    QHash<QString, Entry> m_entries;
};

} // namespace plumbrook
