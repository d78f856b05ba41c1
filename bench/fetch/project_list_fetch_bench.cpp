// The project list fetch (1,000 projects x 20 issues x 2 photographs, as the records the list
// shows) side by side with its floor: the same three SELECTs stepped through the plain SQLite C
// API on a connection of its own, every column read. Also the sqlite3 command-line tool running
// them, the former two-step fetch (rows, then records built from them), and the list's first
// read (the projects as summaries: issues counted, not read).
//
// Rounds are interleaved, each round in a shuffled order; it prints the median of each and the
// median of the per-round ratios. Peak memory is measured in fresh child processes: the growth of
// the resident set's high-water mark across one fetch, against the size of the rows it read.
//
// Usage: project_list_fetch_bench [--rounds N] [--store FILE]   (FILE is made when missing)
#include "ProjectStoreFill.h"

#include "foundation/files/FileUtility.h"
#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace plumbrook;

namespace {

using bench::fillStore;
using bench::projectCount;

// The statements the data source runs for the list, word for word.
const char *const selects[] = {
    "SELECT project_id, title, short_description, project_date, reference, location, client, created_at, rowid "
    "FROM ProjectListItemDataModel ORDER BY rowid",
    "SELECT i.issue_id, i.title, i.comment, i.assigned_to, i.\"order\", i.created_at, i.project_id, i.rowid, p.rowid "
    "FROM IssueListItemDataModel i JOIN ProjectListItemDataModel p USING (project_id) ORDER BY i.rowid",
    "SELECT m.image_id, m.location, m.thumb_location, m.thumb_revision, m.created_at, m.issue_id, i.rowid "
    "FROM IssueImageDataModel m JOIN IssueListItemDataModel i USING (issue_id) ORDER BY m.rowid",
};

/** The floor: every row of the three SELECTs, every column read as the fetch reads it. Bytes read. */
qint64 floorFetch(sqlite3 *db)
{
    qint64 bytes = 0;
    // Each SELECT is prepared, stepped to its end and finalized before the next one starts, so
    // only one statement is open at a time. A prepare failure ends the process rather than
    // returning a partial count.
    for (const char *sql : selects) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("cannot prepare: %s", sqlite3_errmsg(db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // A text column counts its length in bytes. Any other column is read as a 64-bit
                // integer and counts a flat 8 bytes, or 0 when it is NULL.
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                    // sqlite3_column_text is called before sqlite3_column_bytes, the order SQLite
                    // asks for, so the byte count is that of the UTF-8 text just read.
                    const unsigned char *text = sqlite3_column_text(statement, c);
                    bytes += sqlite3_column_bytes(statement, c) + (text ? 0 : 1);
                } else {
                    bytes += sqlite3_column_type(statement, c) == SQLITE_NULL ? 0 : 8;
                    bytes += sqlite3_column_int64(statement, c) & 0; // read, as the fetch does
                }
            }
        }
        sqlite3_finalize(statement);
    }
    return bytes;
}

// Opens the store file read-only on a connection of its own, apart from the store's, and ends the
// process if the open fails.
sqlite3 *openFloor(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open the store for the floor");
    return db;
}

// Sorts a copy of the values. An odd count gives the middle value and an even count the mean of
// the two middle ones, e.g. {4, 1, 3, 2} gives 2.5. Callers must pass at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns the number after "FIELD:" in /proc/self/status, which Linux gives in kB, e.g. "VmHWM:
// 183244 kB" gives 183244; stoll skips the leading spaces and stops at " kB". Only a line that
// starts with the key matches, and -1 comes back when none does.
qint64 statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return -1;
}

/** In a fresh process: the resident high-water mark's growth over one fetch, in KiB. */
int measureMemory(const QString &what, const QString &path)
{
    // Only one of the two paths is set up: the floor gets a raw SQLite connection, and anything
    // else gets the store and a repository. Both are opened before the high-water mark is reset,
    // so their opening cost falls outside the measured growth.
    std::shared_ptr<ObjectStore> store;
    std::unique_ptr<ProjectListRepositoryImpl> repository;
    sqlite3 *db = nullptr;
    if (what == QLatin1String("floor")) {
        db = openFloor(path);
    } else {
        store = PersistenceController::openStore(path);
        repository = std::make_unique<ProjectListRepositoryImpl>(std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared()), nullptr, store);
    }
    { std::ofstream("/proc/self/clear_refs") << "5"; } // resets VmHWM to the current resident set
    // Growth is measured from the resident size taken right after the reset, since the reset sets
    // the high-water mark to that same size.
    const qint64 before = statusKb("VmRSS");
    qint64 rowBytes = 0;
    int kept = 0;
    if (db) {
        rowBytes = floorFetch(db);
    } else {
        // The records stay alive until the peak is read, so the peak includes the fetched result
        // and not only the work done on the way.
        const auto records = repository->fetchProjects().result();
        kept = int(records.value().size());
    }
    const qint64 peak = statusKb("VmHWM");
    // One line of three numbers: the growth in KiB, the bytes the floor counted (0 for the fetch)
    // and the records kept (0 for the floor). childPeakKb parses this line from the child's
    // standard output.
    std::printf("%lld %lld %d\n", peak - before, rowBytes, kept);
    if (db)
        sqlite3_close(db);
    return 0;
}

// Runs this executable again with --memory, so each measurement starts in a fresh process with no
// caches or heap left from earlier rounds. The child inherits PLUMBROOK_HOME from this process's
// environment. This call blocks until the child ends.
qint64 childPeakKb(const QString &what, const QString &path, qint64 *rowBytes)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), what, QStringLiteral("--store"), path});
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() < 2)
        qFatal("the memory child failed");
    // Only a positive byte count overwrites rowBytes, so a fetch child, which reports 0, leaves
    // the floor's count in place.
    if (rowBytes && fields[1].toLongLong() > 0)
        *rowBytes = fields[1].toLongLong();
    return fields[0].toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    // The temporary home and its default store are removed when main returns, so without --store
    // every run builds the store again. A PLUMBROOK_HOME already set in the environment is kept.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_HOME"))
        qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    // Turns off info and debug output from the app's categories, so no log lines are written
    // during the timed code or into the printed table.
    QLoggingCategory::setFilterRules(QStringLiteral("plumbrook.*.info=false\nplumbrook.*.debug=false"));
    AppPaths::ensureCreated();

    const QStringList arguments = QCoreApplication::arguments();
    // Returns the argument that follows NAME, or the fallback when NAME is absent or is the last
    // argument; e.g. "--rounds" at the very end gives 15.
    const auto option = [&](const char *name, const QString &fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    const QString path = option("--store", home.filePath(QStringLiteral("large.sqlite")));
    // The memory child returns here, before any store is filled or opened in main, so it touches
    // only what measureMemory opens.
    if (arguments.contains(QLatin1String("--memory")))
        return measureMemory(option("--memory", QString()), path);
    const int rounds = option("--rounds", QStringLiteral("15")).toInt();

    // The store is filled only when its file is missing. A file that already exists, such as one
    // named with --store, is used as it stands.
    if (!QFileInfo::exists(path))
        fillStore(path);

    auto store = PersistenceController::openStore(path);
    ProjectListRepositoryImpl repository(std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared()), nullptr, store);
    ProjectListDataSourceImpl twoStep(store, FileUtility::shared());
    sqlite3 *db = openFloor(path);
    // The SELECTs are written once, each ended by ";" and a newline, so every Tool round can feed
    // them to the sqlite3 tool on standard input.
    QFile selectsFile(home.filePath(QStringLiteral("selects.sql")));
    selectsFile.open(QIODevice::WriteOnly);
    for (const char *sql : selects)
        selectsFile.write(QByteArray(sql) + ";\n");
    selectsFile.close();

    enum Kind { Fetch, Floor, Tool, TwoStep, Summaries, KindCount };
    // Times one kind in milliseconds on a fresh timer. The fetch and the summaries check that
    // every project came back and end the process otherwise, so a failed fetch never reports a
    // time.
    const auto run = [&](int kind) {
        QElapsedTimer timer;
        timer.start();
        switch (kind) {
        case Fetch: {
            const auto records = repository.fetchProjects().result();
            if (!records || records.value().size() != projectCount)
                qFatal("the fetch failed");
            break;
        }
        case Summaries: {
            const auto summaries = repository.fetchProjectSummaries().result();
            if (!summaries || summaries.value().size() != projectCount)
                qFatal("the summaries failed");
            break;
        }
        case Floor:
            floorFetch(db);
            break;
        case Tool: {
            QProcess tool;
            tool.setStandardInputFile(selectsFile.fileName());
            tool.setStandardOutputFile(QProcess::nullDevice());
            // The tool's time includes starting the process and opening the file; its output is
            // discarded.
            tool.start(QStringLiteral("sqlite3"), {path});
            tool.waitForFinished(-1);
            break;
        }
        case TwoStep: {
            // Rows from the data source are turned into records in a second pass, both steps
            // inside one perform call.
            const auto rows = store->perform([&twoStep](StoreConnection &) {
                QList<ProjectListItemModel> records;
                for (const ProjectListItemDataModel &project : twoStep.fetchProjects().result().value())
                    records.append(ProjectListItemModel(project, FileUtility::shared()));
                return records;
            }).result();
            if (rows.size() != projectCount)
                qFatal("the two-step fetch failed");
            break;
        }
        }
        return timer.nsecsElapsed() / 1e6;
    };

    // One untimed run of each kind fills SQLite's page cache and the file-system cache, and does
    // any first-use setup, before anything is measured.
    for (int kind = 0; kind < KindCount; ++kind)
        run(kind); // warm the caches once
    std::vector<double> times[KindCount];
    std::vector<double> overFloor, overTool, twoStepOverFloor, summariesOverFetch;
    // The fixed seed gives the same sequence of orders on every run, while no kind is always first
    // or last.
    std::mt19937 shuffle(1);
    for (int round = 0; round < rounds; ++round) {
        int order[KindCount] = {Fetch, Floor, Tool, TwoStep, Summaries};
        std::shuffle(std::begin(order), std::end(order), shuffle);
        double t[KindCount];
        for (int kind : order)
            t[kind] = run(kind);
        for (int kind = 0; kind < KindCount; ++kind)
            times[kind].push_back(t[kind]);
        overFloor.push_back(t[Fetch] / t[Floor]);
        overTool.push_back(t[Fetch] / t[Tool]);
        twoStepOverFloor.push_back(t[TwoStep] / t[Floor]);
        summariesOverFetch.push_back(t[Summaries] / t[Fetch]);
    }
    sqlite3_close(db);

    std::printf("rounds %d, interleaved\n", rounds);
    std::printf("%-52s %8.1f ms\n", "fetch as records (median)", median(times[Fetch]));
    std::printf("%-52s %8.1f ms\n", "floor: same SELECTs, SQLite C API (median)", median(times[Floor]));
    std::printf("%-52s %8.1f ms\n", "sqlite3 tool, same SELECTs (median)", median(times[Tool]));
    std::printf("%-52s %8.1f ms\n", "former two-step fetch: rows, then records (median)", median(times[TwoStep]));
    std::printf("%-52s %8.1f ms\n", "the list's first read: summaries (median)", median(times[Summaries]));
    std::printf("%-52s %8.2f x\n", "fetch / floor (median of per-round ratios)", median(overFloor));
    std::printf("%-52s %8.2f x\n", "fetch / sqlite3 tool (median of per-round ratios)", median(overTool));
    std::printf("%-52s %8.2f x\n", "two-step / floor (median of per-round ratios)", median(twoStepOverFloor));
    std::printf("%-52s %8.2f x\n", "summaries / fetch (median of per-round ratios)", median(summariesOverFetch));

    qint64 rowBytes = 0;
    std::vector<double> fetchPeak, floorPeak;
    // Three children of each kind, alternating fetch and floor, so each median is the middle of
    // three.
    for (int i = 0; i < 3; ++i) {
        fetchPeak.push_back(double(childPeakKb(QStringLiteral("fetch"), path, nullptr)));
        floorPeak.push_back(double(childPeakKb(QStringLiteral("floor"), path, &rowBytes)));
    }
    // E.g. 52,428,800 counted bytes give 50.0 MiB; the peaks, which are in KiB, are divided by
    // 1024 to match.
    const double rowsMiB = double(rowBytes) / (1 << 20);
    std::printf("%-52s %8.1f MiB\n", "rows' size (every column value the SELECTs return)", rowsMiB);
    std::printf("%-52s %8.1f MiB\n", "peak resident growth, fetch (median of 3)", median(fetchPeak) / 1024);
    std::printf("%-52s %8.1f MiB\n", "peak resident growth, floor (median of 3)", median(floorPeak) / 1024);
    std::printf("%-52s %8.2f x\n", "fetch peak / rows' size", median(fetchPeak) / 1024 / rowsMiB);
    return 0;
}
