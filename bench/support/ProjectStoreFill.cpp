/*
 * Fills a store with the fixed benchmark shape of projects, issues and photograph rows.
 * fillProjects writes each project row, then its issues, then each issue's image rows, all through
 * the caller's connection, and returns the image file names. fillStore opens the store at a path,
 * runs fillProjects in one transaction on the store's connection, waits for it, then shuts the
 * store down.
 */
#include "ProjectStoreFill.h"

#include "foundation/store/Entities.h"
#include "foundation/store/PersistenceController.h"
#include "platform/store/ObjectStore.h"

#include <QDateTime>

namespace plumbrook::bench {

QStringList fillProjects(StoreConnection &connection)
{
    QStringList photographs;
    // Each project's created_at is now - p, so project 0 is the newest and project 999 is 999 ms
    // older, which gives a fixed order.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int p = 0; p < projectCount; ++p) {
        const QString projectId = newUuidString();
        connection
            .prepare("INSERT INTO ProjectListItemDataModel (project_id, title, short_description, client, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)")
            .bindAll(projectId, QStringLiteral("Project %1").arg(p), QStringLiteral("Block refurbishment"),
                     QStringLiteral("Client"), now - p)
            .run();
        for (int i = 0; i < issuesPerProject; ++i) {
            const QString issueId = newUuidString();
            connection
                .prepare("INSERT INTO IssueListItemDataModel (issue_id, project_id, title, comment, \"order\", created_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .bindAll(issueId, projectId, QStringLiteral("Issue %1").arg(i + 1), QStringLiteral("Crack above the door"),
                         i, now)
                .run();
            // Only the first photograph of an issue (g == 0) gets a thumb_location, equal to its
            // own location; the rest get null.
            for (int g = 0; g < photographsPerIssue; ++g) {
                const QString name = newUuidString() + QStringLiteral(".jpeg");
                photographs.append(name);
                connection
                    .prepare("INSERT INTO IssueImageDataModel (image_id, issue_id, location, thumb_location, created_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5)")
                    .bindAll(newUuidString(), issueId, name, g == 0 ? std::optional(name) : std::nullopt, now + g)
                    .run();
            }
        }
    }
    return photographs;
}

void fillStore(const QString &path)
{
    auto store = PersistenceController::openStore(path);
    if (!store)
        qFatal("cannot open the store");
    store->perform([](StoreConnection &connection) {
        // One transaction covers all 61,000 rows (1000 projects, 20,000 issues, 40,000 images).
        Transaction transaction(connection);
        fillProjects(connection);
        transaction.commit();
    }).waitForFinished();
    store->shutdown();
}

} // namespace plumbrook::bench
