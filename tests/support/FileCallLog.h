#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace plumbrook::test {

/**
 * Records, while it lives, the calls by which this process puts files in place and makes them
 * durable (fsync, fdatasync, syncfs, mkdir, and the moves: rename, and renameat and renameat2,
 * which QFile::rename() uses) on paths under `folder`, from any thread, in the order they were
 * made. The test executable's own definitions of those calls stand in front of the C library's
 * and pass each one on (FileCallLog.cpp), so what is seen is what the code asks of the system,
 * not what a hook of its own says. Other threads may go on syncing and moving files as it ends.
 */
class FileCallLog
{
public:
    explicit FileCallLog(const QString &folder);
    ~FileCallLog();
    FileCallLog(const FileCallLog &) = delete;
    FileCallLog &operator=(const FileCallLog &) = delete;

    /**
     * One line a call: "fsync <path>", "rename <from> <to>" (for each of the three moves),
     * "mkdir <path>"…, each path relative to the folder ("." for the folder itself). A temporary
     * file that was renamed to its target (".plumbrook-write.<target>.XXXXXX" beside it) is shown
     * under that name, its random letters as "XXXXXX".
     */
    QStringList calls() const;

    /**
     * Makes the later calls named `call` on `path` (relative, as calls() shows it) fail with `code`.
     * `path` is a wildcard pattern, "*" matching any run of characters: "*" fails the call on any
     * path, as for a file whose name is not known beforehand.
     */
    void fail(const QString &call, const QString &path, int code);
};

/** Calls one a line: what a comparison of calls() prints when it fails. */
inline std::string asLines(const QStringList &calls)
{
    return calls.join(QLatin1Char('\n')).toStdString();
}

} // namespace plumbrook::test
