// render() of 1,000 mixed shapes at 1440x1080 side by side with a plain one-thread QPainter
// loop over the same shapes (a new image, cleared, every shape painted in order). Rounds are
// interleaved, the order alternating; it prints the medians of wall time and of the process's
// CPU time (every thread that helped), and the medians of the per-round ratios. The same
// document is rendered every round, as a canvas redraws an unchanged drawing; with --changing
// every round renders a drawing of new shapes (made before the round, untimed), as when every
// shape changes from one frame to the next.
// Run it pinned, on two and on four cores, holding the benchmark lock:
//   flock /tmp/plumbrook-bench.lock taskset -c 6,7 render_pair_bench
//   flock /tmp/plumbrook-bench.lock taskset -c 4-7 render_pair_bench
// Usage: render_pair_bench [--rounds N] [--changing]
#include "MixedShapes.h"

#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace limnery;

double now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QImage plainLoop(const Drawing &drawing)
{
    QImage image(drawing.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const ShapePtr &shape : drawing.shapes())
        shape->render(painter);
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : 41;
    const bool changing = arguments.contains(QStringLiteral("--changing"));

    auto drawing = bench::mixedDrawing(1000, 30);
    // Warm both (fonts, glyph caches, pool threads), and check that they agree.
    for (int i = 0; i < 3; ++i) {
        if (render(*drawing).value() != plainLoop(*drawing))
            std::printf("warning: render() and the plain loop differ\n");
    }

    std::vector<double> wall[2], cpu[2], wallRatio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        if (changing)
            drawing = bench::mixedDrawing(1000, 30, unsigned(1000 + round));
        double w[2], c[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (round + k) % 2; // 0: render(), 1: plain loop
            const double w0 = now(CLOCK_MONOTONIC);
            const double c0 = now(CLOCK_PROCESS_CPUTIME_ID);
            QImage image = which == 0 ? render(*drawing).value() : plainLoop(*drawing);
            c[which] = now(CLOCK_PROCESS_CPUTIME_ID) - c0;
            w[which] = now(CLOCK_MONOTONIC) - w0;
            image = QImage();
        }
        for (int k = 0; k < 2; ++k) {
            wall[k].push_back(w[k]);
            cpu[k].push_back(c[k]);
        }
        wallRatio.push_back(w[0] / w[1]);
        cpuRatio.push_back(c[0] / c[1]);
    }
    std::printf("1,000 mixed shapes at 1440x1080, %s, %d interleaved rounds, %d usable cores\n",
                changing ? "new shapes every round" : "the same drawing every round", rounds, QThread::idealThreadCount());
    std::printf("%-44s %8.2f ms wall %8.2f ms CPU\n", "render() (median)", median(wall[0]), median(cpu[0]));
    std::printf("%-44s %8.2f ms wall %8.2f ms CPU\n", "plain one-thread QPainter loop (median)", median(wall[1]),
                median(cpu[1]));
    std::printf("%-44s %8.2f x wall %8.2f x CPU\n", "render() / plain loop (median of ratios)", median(wallRatio),
                median(cpuRatio));
    return 0;
}
