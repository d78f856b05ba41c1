/*
 * Decides whether the app may quit without losing changes. keepEverything asks the pending issue
 * saves to keep everything for the quit and, when kept changes exist, whether they are on disk. If
 * so, requestQuit lets the close go on. Otherwise it flushes the saves and enters the asking
 * state, with one line for each unsaved item. While asking, a queued signal from either source
 * runs recheck: it emits quitReady once nothing would be lost, or else refreshes the list.
 * setState is the one place the three exposed fields change, and it emits stateChanged only on a
 * real change.
 */
#include "foundation/app/QuitViewModel.h"

#include "foundation/Logging.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/wiring/AppContainer.h"

namespace plumbrook {

// Delegates to the other constructor with the shared container's saves and kept changes.
QuitViewModel::QuitViewModel(QObject *parent)
    : QuitViewModel(AppContainer::shared().pendingIssueSaves(), AppContainer::shared().keptChanges(), parent)
{
}

QuitViewModel::QuitViewModel(std::shared_ptr<PendingIssueSaves> saves, std::shared_ptr<KeptChanges> kept, QObject *parent)
    : QObject(parent)
    , m_saves(std::move(saves))
    , m_kept(std::move(kept))
{
    // Queued: both are told from inside a save or a write, which this then runs again.
    connect(m_saves.get(), &PendingIssueSaves::pendingChanged, this, &QuitViewModel::recheck, Qt::QueuedConnection);
    // m_saves is used without a null check throughout, so it must be given. Kept changes may be
    // null, and every use of them checks.
    if (m_kept)
        connect(m_kept.get(), &KeptChanges::changed, this, &QuitViewModel::recheck, Qt::QueuedConnection);
}

bool QuitViewModel::keepEverything()
{
    // keepAllForQuit runs on every check, including each recheck. isOnDisk is only asked once the
    // issues were kept.
    const bool issuesKept = m_saves->keepAllForQuit();
    return issuesKept && (!m_kept || m_kept->isOnDisk());
}

QStringList QuitViewModel::describeUnsaved() const
{
    QStringList lines;
    // Each pending issue gives one line, so two untitled issues give two identical "An issue
    // without a title" lines.
    const QHash<QString, IssueTexts> changes = m_saves->pendingChanges();
    for (const IssueTexts &texts : changes)
        lines.append(texts.title.isEmpty() ? QStringLiteral("An issue without a title") : texts.title);
    lines.sort(Qt::CaseInsensitive);
    // The thumbnail line is added after sorting, so it stays last. With 3 thumbnails it reads "The
    // drawn thumbnails of 3 photographs"; with 0 nothing is added.
    const qsizetype thumbnails = m_kept ? m_kept->contents().thumbnails.size() : 0;
    if (thumbnails == 1)
        lines.append(QStringLiteral("The drawn thumbnail of 1 photograph"));
    else if (thumbnails > 1)
        lines.append(QStringLiteral("The drawn thumbnails of %1 photographs").arg(thumbnails));
    return lines;
}

bool QuitViewModel::requestQuit()
{
    // m_confirmed stays true once quitAnyway or a successful recheck set it, so the window's
    // second close passes without asking again.
    if (m_confirmed || keepEverything())
        return true;
    qCWarning(lcApp) << "Quitting would lose changes that could not be kept on disk; the user is asked";
    // What still waits for its pause goes to the store now.
    m_saves->flush();
    // m_waiting is kept as it was; on a first ask it is still false.
    setState(true, m_waiting, describeUnsaved());
    return false;
}

void QuitViewModel::wait()
{
    // Outside the asking state there is nothing to wait for.
    if (!m_asking)
        return;
    m_saves->flush();
    setState(true, true, m_unsaved);
    // Checks at once instead of waiting for a queued signal, so if nothing would be lost now,
    // quitReady follows within this call.
    recheck();
}

void QuitViewModel::quitAnyway()
{
    qCWarning(lcApp) << "Quitting without" << m_unsaved;
    m_confirmed = true;
    setState(false, false, {});
    Q_EMIT quitReady();
}

void QuitViewModel::cancel()
{
    setState(false, false, {});
}

void QuitViewModel::recheck()
{
    if (!m_asking)
        return;
    if (keepEverything()) {
        // Stored, or kept on disk after all: the quit the user asked for goes ahead.
        m_confirmed = true;
        setState(false, false, {});
        Q_EMIT quitReady();
        return;
    }
    // Stays asking and waiting as before with a fresh list; setState emits nothing when the list
    // is unchanged.
    setState(m_asking, m_waiting, describeUnsaved());
}

void QuitViewModel::setState(bool asking, bool waiting, const QStringList &unsaved)
{
    // An unchanged state emits no signal, which keeps repeated rechecks from redrawing the dialog.
    if (asking == m_asking && waiting == m_waiting && unsaved == m_unsaved)
        return;
    m_asking = asking;
    m_waiting = waiting;
    m_unsaved = unsaved;
    Q_EMIT stateChanged();
}

} // namespace plumbrook
