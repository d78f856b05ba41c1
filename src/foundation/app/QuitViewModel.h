#pragma once

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

#include <memory>

namespace plumbrook {

class KeptChanges;
class PendingIssueSaves;

/**
 * Whether the app may quit without losing a change: the root view asks before its window
 * closes. Changes the store does not hold yet are kept on disk for the next launch first; where
 * even that cannot be done, the quit waits for the user, who is told which changes are not saved
 * and may wait for the store to take them (the app then quits by itself once it has), quit
 * without them, or go back to work.
 *
 * UI thread only.
 */
class QuitViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /** The user is asked: some changes would be lost. */
    Q_PROPERTY(bool asking READ asking NOTIFY stateChanged)
    /** The user chose to wait for the store. */
    Q_PROPERTY(bool waiting READ waiting NOTIFY stateChanged)
    /** The changes that are neither stored nor kept on disk, one line each. */
    Q_PROPERTY(QStringList unsavedChanges READ unsavedChanges NOTIFY stateChanged)

public:
    /** For QML: the app's saves and kept changes, from the container. */
    explicit QuitViewModel(QObject *parent = nullptr);
    QuitViewModel(std::shared_ptr<PendingIssueSaves> saves, std::shared_ptr<KeptChanges> kept, QObject *parent = nullptr);

    bool asking() const { return m_asking; }
    bool waiting() const { return m_waiting; }
    const QStringList &unsavedChanges() const { return m_unsaved; }

    /** True when the app may quit now; otherwise the user is asked (asking turns true). */
    Q_INVOKABLE bool requestQuit();
    /** Waits for the store: quitReady() follows once nothing would be lost. */
    Q_INVOKABLE void wait();
    /** Quits with the changes unsaved. */
    Q_INVOKABLE void quitAnyway();
    /** Back to work: the app does not quit. */
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void stateChanged();
    /** The app may quit now: close the window again. */
    void quitReady();

private:
    /** Keeps what is pending on disk; true when nothing would be lost by quitting. */
    bool keepEverything();
    QStringList describeUnsaved() const;
    void recheck();
    void setState(bool asking, bool waiting, const QStringList &unsaved);

    std::shared_ptr<PendingIssueSaves> m_saves;
    std::shared_ptr<KeptChanges> m_kept;
    bool m_asking = false;
    bool m_waiting = false;
    bool m_confirmed = false;
    QStringList m_unsaved;
};

} // namespace plumbrook
