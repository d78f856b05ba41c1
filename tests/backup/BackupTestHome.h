#pragma once

#include "backup/BackupLocations.h"
#include "backup/BackupService.h"
#include "foundation/store/PersistenceController.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/notifications/NotificationCenter.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace plumbrook::test {

/**
 * A home of its own in a temporary folder: Documents, tmp, the store file, the settings file and
 * the journal, laid out as the app lays out $PLUMBROOK_HOME. `fill(tag)` writes a project, an
 * issue, a photograph row with its photograph, thumbnail and drawing, a logo and a signature,
 * and settings that name the company, all carrying the tag, so two homes' states can be told
 * apart.
 */
class BackupTestHome
{
public:
    BackupTestHome();
    explicit BackupTestHome(const QString &path);
    ~BackupTestHome();

    const QString &path() const { return m_path; }
    const BackupLocations &locations() const { return m_locations; }
    /** Opens the store when it is not open. */
    const std::shared_ptr<ObjectStore> &store();
    void closeStore();
    /** A service that announces on notifications(). */
    std::unique_ptr<BackupService> service();
    /** The home's key-value store, as the app holds it. */
    KeyValueStore &preferences();
    /** The tests' own centre, apart from the app's; it lives until the process ends. */
    static NotificationCenter &notifications();

    void fill(const QString &tag);

    /** Project titles, sorted. */
    QStringList projectTitles();
    /** Photograph locations named by rows, sorted. */
    QStringList photographRows();

    /** The company name the stored settings hold; empty when none. */
    QString companyName();

    /** Every file under Documents with its content, the store's files' and the settings file's bytes. */
    QMap<QString, QByteArray> snapshot() const;
    /** Relative paths of the files under Documents. */
    QStringList documentFiles() const;
    /** What the temporary folder holds (archive folder aside). */
    QStringList temporaryLeftovers() const;

    static void writeFile(const QString &path, const QByteArray &content);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    BackupLocations m_locations;
    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<KeyValueStore> m_preferences;
};

/** The photograph's file name of a tag's fill. */
QString photoName(const QString &tag);

} // namespace plumbrook::test
