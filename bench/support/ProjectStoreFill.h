#pragma once

#include <QString>
#include <QStringList>

namespace plumbrook {
class StoreConnection;
}

namespace plumbrook::bench {

/** The shape of the large project list the benchmarks use. */
inline constexpr int projectCount = 1000;
inline constexpr int issuesPerProject = 20;
inline constexpr int photographsPerIssue = 2;

/**
 * Writes projectCount projects, each with issuesPerProject issues of photographsPerIssue
 * photograph rows, through `connection` (in the caller's transaction); the photographs' file
 * names, every other one also a thumbnail's. The files are not written.
 */
QStringList fillProjects(StoreConnection &connection);

/**
 * Writes a store of the app's schema at `path` holding projectCount projects, each with
 * issuesPerProject issues of photographsPerIssue photograph rows (the files are not written).
 */
void fillStore(const QString &path);

} // namespace plumbrook::bench
