#pragma once

#include <QString>

namespace plumbrook::bench {

/** The shape of the large project list the benchmarks use. */
inline constexpr int projectCount = 1000;
inline constexpr int issuesPerProject = 20;
inline constexpr int photographsPerIssue = 2;

/**
 * Writes a store of the app's schema at `path` holding projectCount projects, each with
 * issuesPerProject issues of photographsPerIssue photograph rows (the files are not written).
 */
void fillStore(const QString &path);

} // namespace plumbrook::bench
