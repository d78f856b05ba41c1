// Cold start to the first frame: the app on a fresh state folder, each run a new process, against
// a minimal Material ApplicationWindow built here. Runs alternate between the two (and which goes
// first in a pair), and the figures are medians of the per-pair ratios. Three times are taken:
// the first frame and the first frame with the project list settled (its fetch done, the empty
// state shown), both since main(), and the first frame since the process was started, which also
// counts loading the shared libraries. Run it pinned too: taskset -c 6,7 coldstart_bench.
// Usage: coldstart_bench [--pairs N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Run
{
    double firstFrame = 0;
    double settled = 0;
    double sinceStart = 0;
};

std::optional<Run> startOnce(const QString &program)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PLUMBROOK_HOME"), home.path());
    environment.insert(QStringLiteral("PLUMBROOK_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());

    Run run;
    QElapsedTimer sinceStart;
    sinceStart.start();
    process.start(program, {});
    bool haveFirst = false;
    bool haveSettled = false;
    while (!haveSettled && process.waitForReadyRead(30000)) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            double value = 0;
            if (std::sscanf(line.constData(), "first frame %lf ms", &value) == 1) {
                run.firstFrame = value;
                run.sinceStart = sinceStart.nsecsElapsed() / 1e6;
                haveFirst = true;
            } else if (std::sscanf(line.constData(), "list settled %lf ms", &value) == 1) {
                run.settled = value;
                haveSettled = true;
            }
        }
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!haveFirst || !haveSettled || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not report its first frame (exit code %d)\n", qPrintable(program),
                     process.exitCode());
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int pairs = 20;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--pairs"));
    if (at >= 0 && at + 1 < arguments.size())
        pairs = std::max(1, arguments.at(at + 1).toInt());

    const QString appProgram = QStringLiteral(PLUMBROOK_APP_PATH);
    const QString minimalProgram = QStringLiteral(MINIMAL_WINDOW_PATH);
    // One unmeasured start of each: the first run reads everything from disk.
    if (!startOnce(appProgram) || !startOnce(minimalProgram))
        return 1;

    std::vector<Run> apps;
    std::vector<Run> minimals;
    for (int i = 0; i < pairs; ++i) {
        std::optional<Run> ours;
        std::optional<Run> anchor;
        if (i % 2 == 0) {
            ours = startOnce(appProgram);
            anchor = startOnce(minimalProgram);
        } else {
            anchor = startOnce(minimalProgram);
            ours = startOnce(appProgram);
        }
        if (!ours || !anchor)
            return 1;
        apps.push_back(*ours);
        minimals.push_back(*anchor);
    }

    std::printf("cold start, %d interleaved pairs, fresh state folder each run (offscreen)\n", pairs);
    std::printf("%-40s %12s %12s %8s\n", "", "app", "minimal", "ratio");
    using Field = double Run::*;
    const std::array<std::pair<const char *, Field>, 3> fields{{
        {"first frame, since main()", &Run::firstFrame},
        {"list settled, since main()", &Run::settled},
        {"first frame, since the process started", &Run::sinceStart},
    }};
    for (const auto &[name, field] : fields) {
        std::vector<double> ours;
        std::vector<double> anchor;
        std::vector<double> ratios;
        for (size_t i = 0; i < apps.size(); ++i) {
            ours.push_back(apps[i].*field);
            anchor.push_back(minimals[i].*field);
            ratios.push_back(apps[i].*field / minimals[i].*field);
        }
        std::printf("%-40s %9.1f ms %9.1f ms %7.2fx\n", name, median(ours), median(anchor), median(ratios));
    }
    return 0;
}
