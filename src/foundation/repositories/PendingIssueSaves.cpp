#include "foundation/repositories/PendingIssueSaves.h"

#include "foundation/Logging.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/ui/FutureHelpers.h"
#include "platform/clock/Clock.h"

namespace plumbrook {

PendingIssueSaves::PendingIssueSaves(std::shared_ptr<IssueDetailsRepository> repository, std::shared_ptr<Clock> clock,
                                     QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_clock(std::move(clock))
{
    m_retry = m_clock->makeTimer(this, [this] { retryNow(); });
}

PendingIssueSaves::~PendingIssueSaves()
{
    if (!m_entries.isEmpty())
        qCWarning(lcRepository) << "Changes of" << m_entries.size() << "issues were not stored:" << m_entries.keys();
}

GeneralError PendingIssueSaves::keptForLater(const GeneralError &error)
{
    switch (error.cause) {
    case GeneralError::Cause::StoreBusy:
        return GeneralError(QStringLiteral("The store is busy. Your changes are kept and will be saved as soon as it is free."),
                            error.cause);
    case GeneralError::Cause::StoreFull:
        return GeneralError(
            QStringLiteral("The disk is full. Your changes are kept and will be saved as soon as there is space."),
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

int PendingIssueSaves::storeBeforeQuit()
{
    m_retry->stop();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Posted after any write still on its way, so the store ends with these texts.
        QFuture<Outcome> stored = m_repository->updateIssue(it.key(), it->texts.title, it->texts.comment, it->texts.assignee);
        stored.waitForFinished();
        const Outcome result = stored.result();
        if (result || !result.error().isTransient())
            it = m_entries.erase(it);
        else
            ++it;
    }
    return int(m_entries.size());
}

void PendingIssueSaves::discard(const QString &issueId)
{
    m_entries.remove(issueId);
}

void PendingIssueSaves::write(const QString &issueId, Entry &entry)
{
    entry.retry = false;
    entry.posted = entry.version;
    ++entry.inFlight;
    entry.waiters = std::make_shared<Waiters>();
    const QFuture<Outcome> stored =
        m_repository->updateIssue(issueId, entry.texts.title, entry.texts.comment, entry.texts.assignee);
    whenFinished(stored, this, [this, issueId, version = entry.version, waiters = entry.waiters](const Outcome &result) {
        const Outcome told = result || !result.error().isTransient() ? result : Outcome::failure(keptForLater(result.error()));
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
    m_entries.erase(it);
    if (result && kept)
        Q_EMIT keptChangeStored(issueId);
}

void PendingIssueSaves::retryNow()
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->retry && it->inFlight == 0)
            write(it.key(), *it);
    }
}

} // namespace plumbrook
