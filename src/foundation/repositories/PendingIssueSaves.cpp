#include "foundation/repositories/PendingIssueSaves.h"

#include "foundation/Logging.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/ui/FutureHelpers.h"
#include "platform/clock/Clock.h"

namespace plumbrook {

PendingIssueSaves::PendingIssueSaves(std::shared_ptr<IssueDetailsRepository> repository, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<KeptChanges> kept, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_clock(std::move(clock))
    , m_kept(std::move(kept))
{
    m_retry = m_clock->makeTimer(this, [this] { retryNow(); });
}

PendingIssueSaves::~PendingIssueSaves()
{
    if (!m_entries.isEmpty())
        qCWarning(lcRepository) << "Changes of" << m_entries.size() << "issues were not stored:" << m_entries.keys();
}

GeneralError PendingIssueSaves::keptForLater(const GeneralError &error, bool onDisk)
{
    // Not on the disk, the change lives only as long as the app: the quit asks before it goes.
    switch (error.cause) {
    case GeneralError::Cause::StoreBusy:
        return GeneralError(
            onDisk ? QStringLiteral("The store is busy. Your changes are kept and will be saved as soon as it is free.")
                   : QStringLiteral("The store is busy. Your changes could not be kept on the disk: don't quit until it is free."),
            error.cause);
    case GeneralError::Cause::StoreFull:
        return GeneralError(
            onDisk ? QStringLiteral("The disk is full. Your changes are kept and will be saved as soon as there is space.")
                   : QStringLiteral("The disk is full. Your changes could not be kept on the disk: don't quit until there is space."),
            error.cause);
    case GeneralError::Cause::Other:
        break;
    }
    return error;
}

void PendingIssueSaves::stage(const QString &issueId, const IssueTexts &texts)
{
    Entry &entry = m_entries[issueId];
    if (entry.version > 0 && entry.texts == texts)
        return;
    entry.texts = texts;
    ++entry.version;
}

QFuture<TaskResult<IssueListItemModel>> PendingIssueSaves::save(const QString &issueId, const IssueTexts &texts)
{
    stage(issueId, texts);
    Entry &entry = m_entries[issueId];
    if (!(entry.inFlight > 0 && entry.posted == entry.version))
        write(issueId, entry);
    return waitFor(*entry.waiters);
}

QFuture<TaskResult<IssueListItemModel>> PendingIssueSaves::waitFor(Waiters &waiters)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    waiters.push_back(promise);
    return promise->future();
}

void PendingIssueSaves::flush()
{
    // What waits for the retry is left to it: writing it again now would only hold up the read
    // behind a store that is still busy.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->posted < it->version)
            write(it.key(), *it);
    }
}

std::optional<IssueTexts> PendingIssueSaves::pendingTexts(const QString &issueId) const
{
    const auto it = m_entries.constFind(issueId);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it->texts;
}

QHash<QString, IssueTexts> PendingIssueSaves::pendingChanges() const
{
    QHash<QString, IssueTexts> changes;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        changes.insert(it.key(), it->texts);
    return changes;
}

bool PendingIssueSaves::keepAllForQuit()
{
    if (!m_kept)
        return m_entries.isEmpty();
    return m_kept->keepIssues(pendingChanges());
}

std::optional<PendingIssueSaves::Outcome> PendingIssueSaves::waitForStore(QFuture<Outcome> stored)
{
    try {
        stored.waitForFinished();
        if (stored.isCanceled() || stored.resultCount() == 0)
            return std::nullopt;
        return stored.result();
    } catch (...) {
        return std::nullopt;
    }
}

int PendingIssueSaves::storeBeforeQuit()
{
    m_retry->stop();
    if (m_entries.isEmpty())
        return 0;
    // On disk first: a write below may wait on a busy store until the app is ended from outside.
    if (!keepAllForQuit() && m_kept)
        qCWarning(lcRepository) << "Issue changes could not be kept on disk for the next launch";
    const QStringList issueIds = m_entries.keys();
    for (const QString &issueId : issueIds) {
        const IssueTexts texts = m_entries.value(issueId).texts;
        std::optional<Outcome> result;
        try {
            // Posted after any write still on its way, so the store ends with these texts.
            result = waitForStore(m_repository->updateIssue(issueId, texts.title, texts.comment, texts.assignee));
        } catch (...) {
        }
        if (!result) {
            // The store is gone or the write broke off: what is left stays kept.
            qCWarning(lcRepository) << "Issue" << issueId << "not stored at quit: the write did not finish";
            break;
        }
        if (*result || !result->error().isTransient()) {
            if (!*result)
                qCWarning(lcRepository) << "Issue" << issueId << "could not be stored:" << result->error().messageOr(QString());
            done(issueId);
            continue;
        }
        // Busy or full: the others would wait as long, for the same answer.
        qCWarning(lcRepository) << "Issue" << issueId << "not stored at quit:" << result->error().messageOr(QString());
        break;
    }
    return int(m_entries.size());
}

void PendingIssueSaves::adoptKept(const QHash<QString, IssueTexts> &kept)
{
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (const auto newer = m_entries.constFind(it.key()); newer != m_entries.cend()) {
            if (m_kept)
                m_kept->keepIssue(it.key(), newer->texts);
            continue;
        }
        Entry &entry = m_entries[it.key()];
        entry.texts = it.value();
        entry.version = 1;
        entry.kept = true;
        write(it.key(), entry);
    }
}

void PendingIssueSaves::discard(const QString &issueId)
{
    done(issueId);
}

void PendingIssueSaves::done(const QString &issueId)
{
    m_entries.remove(issueId);
    if (m_kept)
        m_kept->forgetIssue(issueId);
    Q_EMIT pendingChanged();
}

void PendingIssueSaves::write(const QString &issueId, Entry &entry)
{
    entry.retry = false;
    entry.posted = entry.version;
    ++entry.inFlight;
    entry.waiters = std::make_shared<Waiters>();
    // The file never holds texts older than what the store is given: a crash after this write
    // must not bring the older texts back over it.
    if (m_kept && m_kept->namesIssue(issueId))
        m_kept->keepIssue(issueId, entry.texts);
    const QFuture<Outcome> stored =
        m_repository->updateIssue(issueId, entry.texts.title, entry.texts.comment, entry.texts.assignee);
    whenFinished(stored, this, [this, issueId, version = entry.version, waiters = entry.waiters](const Outcome &result) {
        const bool transient = !result && result.error().isTransient();
        // Kept before the answer goes out: it says whether the disk holds the change.
        const Outcome told = transient ? Outcome::failure(keptForLater(result.error(), keepForRetry(issueId))) : result;
        for (const auto &waiter : *waiters) {
            waiter->addResult(told);
            waiter->finish();
        }
        written(issueId, version, result);
    });
}

void PendingIssueSaves::written(const QString &issueId, quint64 version, const Outcome &result)
{
    const auto it = m_entries.find(issueId);
    if (it == m_entries.end())
        return; // discarded: the issue is gone
    Entry &entry = *it;
    --entry.inFlight;
    if (!result && result.error().isTransient()) {
        qCWarning(lcRepository) << "Issue" << issueId << "not stored, to be tried again:" << result.error().messageOr(QString());
        entry.retry = true;
        entry.kept = true;
        if (!m_retry->isActive())
            m_retry->start(retryDelay);
        return;
    }
    if (!result)
        qCWarning(lcRepository) << "Issue" << issueId << "could not be stored:" << result.error().messageOr(QString());
    // Done once the latest texts have been through the store; a later change still waits for its save.
    if (entry.version != version || entry.inFlight > 0)
        return;
    const bool kept = entry.kept;
    done(issueId);
    if (result && kept)
        Q_EMIT keptChangeStored(issueId);
}

bool PendingIssueSaves::keepForRetry(const QString &issueId)
{
    const auto it = m_entries.constFind(issueId);
    // Discarded (the issue is gone), or kept in memory only by design.
    if (it == m_entries.cend() || !m_kept)
        return true;
    return m_kept->keepIssue(issueId, it->texts);
}

void PendingIssueSaves::retryNow()
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->retry && it->inFlight == 0)
            write(it.key(), *it);
    }
}

} // namespace plumbrook
