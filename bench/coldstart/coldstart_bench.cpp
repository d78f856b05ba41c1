// Cold start, as a person feels it: from the process being started to the app's first frame, and
// to the first frame that draws rows of the project list (1,000 projects of 20 issues with two
// photographs each), against a minimal Material ApplicationWindow's first frame. Each run is a
// new process on a fresh copy of the state folder; neither program carries timing code: the same
// probe is preloaded into both (startup_probe.cpp), and times are taken on one monotonic clock
// from just before the process is started. Runs alternate between the two programs (and which
// goes first in a pair), and the ratios are medians of the per-pair ratios.
// Run it pinned: taskset -c 6,7 coldstart_bench [--pairs N] [--app PATH] [--against PATH]
// --against compares the app with another build of it (an app without some device), field by field.
#include "ProjectStoreFill.h"

#include "platform/paths/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Run
{
    double application = 0; // ms since the process was started
    double firstFrame = 0;
    double rowsDrawn = 0;
};

/** Copies the files and folders of `from` into the new folder `to`. */
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

std::optional<Run> startOnce(const QString &program, const QString &stateTemplate, bool waitForRows)
{
    QTemporaryDir state;
    if (!copyFolder(stateTemplate, state.filePath(QStringLiteral("home"))))
        qFatal("cannot copy the state folder");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PLUMBROOK_HOME"), state.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STARTUP_PROBE_PATH));
    if (waitForRows)
        environment.insert(QStringLiteral("PLUMBROOK_PROBE_ROWS"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());

    const qint64 started = monotonicNs();
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    Run run;
    bool haveFirst = false;
    bool haveRows = false;
    const auto sinceStart = [started](long long ns) { return (ns - started) / 1e6; };
    while (process.canReadLine()) {
        const QByteArray line = process.readLine().trimmed();
        long long ns = 0;
        if (std::sscanf(line.constData(), "application %lld", &ns) == 1) {
            run.application = sinceStart(ns);
        } else if (std::sscanf(line.constData(), "first frame %lld", &ns) == 1) {
            run.firstFrame = sinceStart(ns);
            haveFirst = true;
        } else if (std::sscanf(line.constData(), "rows drawn %lld", &ns) == 1) {
            run.rowsDrawn = sinceStart(ns);
            haveRows = true;
        }
    }
    if (!haveFirst || (waitForRows && !haveRows) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not report its frames (exit code %d)\n", qPrintable(program), process.exitCode());
        return std::nullopt;
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString option(const QStringList &arguments, const QString &name, const QString &otherwise)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : otherwise;
}

} // namespace

int main(int argc, char *argv[])
{
    // The state the app starts on, made once: prepared as the app prepares it, with the list.
    QTemporaryDir templateHome;
    const QString home = templateHome.filePath(QStringLiteral("home"));
    qputenv("PLUMBROOK_HOME", QFile::encodeName(home));
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int pairs = std::max(1, option(arguments, QStringLiteral("--pairs"), QStringLiteral("20")).toInt());
    // Another build of the app to compare with, field by field, instead of the minimal window.
    const QString against = option(arguments, QStringLiteral("--against"), QString());
    if (!plumbrook::AppPaths::ensureCreated())
        qFatal("cannot prepare the state folder");
    plumbrook::bench::fillStore(plumbrook::AppPaths::storeFile());

    const QString appProgram = option(arguments, QStringLiteral("--app"), QStringLiteral(PLUMBROOK_APP_PATH));
    const QString anchorProgram = against.isEmpty() ? QStringLiteral(MINIMAL_WINDOW_PATH) : against;
    const bool anchorIsApp = !against.isEmpty();
    // One unmeasured start of each: the first run reads everything from disk.
    if (!startOnce(appProgram, home, true) || !startOnce(anchorProgram, home, anchorIsApp))
        return 1;

    std::vector<Run> apps;
    std::vector<Run> anchors;
    for (int i = 0; i < pairs; ++i) {
        std::optional<Run> ours;
        std::optional<Run> anchor;
        if (i % 2 == 0) {
            ours = startOnce(appProgram, home, true);
            anchor = startOnce(anchorProgram, home, anchorIsApp);
        } else {
            anchor = startOnce(anchorProgram, home, anchorIsApp);
            ours = startOnce(appProgram, home, true);
        }
        if (!ours || !anchor)
            return 1;
        apps.push_back(*ours);
        anchors.push_back(*anchor);
    }

    std::printf("cold start since the process was started, %d interleaved pairs, offscreen,\n"
                "%d projects x %d issues x %d photographs, a fresh copy of the state folder each run\n",
                pairs, plumbrook::bench::projectCount, plumbrook::bench::issuesPerProject,
                plumbrook::bench::photographsPerIssue);
    if (anchorIsApp)
        std::printf("against %s, field by field\n", qPrintable(anchorProgram));
    std::printf("%-36s %12s %24s %8s\n", "", "app", anchorIsApp ? "the other build" : "minimal first frame", "ratio");
    using Field = double Run::*;
    const std::array<std::pair<const char *, Field>, 3> fields{{
        {"application object made", &Run::application},
        {"first frame", &Run::firstFrame},
        {"rows of the project list drawn", &Run::rowsDrawn},
    }};
    for (const auto &[name, field] : fields) {
        const Field anchorField = anchorIsApp ? field : &Run::firstFrame;
        std::vector<double> ours;
        std::vector<double> anchor;
        std::vector<double> ratios;
        for (size_t i = 0; i < apps.size(); ++i) {
            ours.push_back(apps[i].*field);
            anchor.push_back(anchors[i].*anchorField);
            ratios.push_back(apps[i].*field / anchors[i].*anchorField);
        }
        std::printf("%-36s %9.1f ms %21.1f ms %7.2fx\n", name, median(ours), median(anchor), median(ratios));
    }
    if (!anchorIsApp) {
        std::vector<double> made;
        for (const Run &run : anchors)
            made.push_back(run.application);
        std::printf("%-36s %12s %21.1f ms\n", "minimal: application object made", "", median(made));
    }
    return 0;
}
