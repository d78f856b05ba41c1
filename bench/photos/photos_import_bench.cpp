// Import of 20 library photographs (12-megapixel JPEGs made at start-up):
// parallel decoding through the picker's loader, at full size and shrunk to
// 1440 pixels while decoding, against one thread decoding them in turn. The
// largest gap between two ticks of a 1 ms UI-thread timer shows that the UI
// thread keeps running during an import.
#include "TestImages.h"

#include "photos/PickedImageLoader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// The number of files written, and the count a load must deliver or the iteration is marked as
// failed.
constexpr int kPhotos = 20;

// Writes one 4000 by 3000 JPEG to 20 files in a temporary folder on the first call and returns
// their file URLs. Later calls return the same list. The static folder deletes the files at exit.
const QList<QUrl> &photographs()
{
    static QTemporaryDir dir;
    static const QList<QUrl> urls = [] {
        const QByteArray jpeg = plumbrook::test::photographJpeg(4000, 3000);
        QList<QUrl> list;
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = dir.filePath(QStringLiteral("library-%1.jpg").arg(i));
            QFile file(path);
            // A short write would leave a cut-off JPEG that every decode fails on, so the run
            // stops here.
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                qFatal("cannot write the test photographs");
            list.append(QUrl::fromLocalFile(path));
        }
        return list;
    }();
    return urls;
}

// Called with 0 for full size and with 1440 for the shrunk case. Each iteration makes a fresh
// loader, starts the load, then spins a local event loop until finished arrives. The largest UI
// gap and the longest load() call are kept across all iterations.
void importThroughLoader(benchmark::State &state, int maxPixelSize)
{
    const QList<QUrl> &urls = photographs();
    qint64 worstGapMs = 0;
    qint64 worstCallMs = 0;
    for (auto _ : state) {
        plumbrook::PickedImageLoader loader;
        loader.setMaxPixelSize(maxPixelSize);
        QEventLoop loop;
        int delivered = 0;
        QObject::connect(&loader, &plumbrook::PickedImageLoader::finished, &loop,
                         [&](const plumbrook::PickedImages &result) {
                             delivered = result.count();
                             loop.quit();
                         });

        // The clock restarts on every tick, so gap holds the longest wait between ticks. With a 1
        // ms interval, a gap of 40 ms means the UI thread was blocked for about 39 ms.
        QElapsedTimer sinceTick;
        qint64 gap = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTick.restart());
        });
        sinceTick.start();
        tick.start();

        QElapsedTimer call;
        call.start();
        loader.load(urls);
        // Time spent inside load() alone. A large figure means decoding ran on the calling thread.
        worstCallMs = std::max(worstCallMs, call.elapsed());
        // Ticks and the finished slot run only while this loop spins.
        loop.exec();
        // For gaps of 5, 12 and 8 ms over three iterations, the reported figure is 12.
        worstGapMs = std::max(worstGapMs, gap);
        if (delivered != kPhotos)
            state.SkipWithError("not every photograph was decoded");
    }
    state.counters["photos"] = kPhotos;
    state.counters["max_ui_gap_ms"] = static_cast<double>(worstGapMs);
    state.counters["load_call_ms"] = static_cast<double>(worstCallMs);
}

void BM_ImportFullSizeParallel(benchmark::State &state)
{
    importThroughLoader(state, 0);
}

void BM_ImportShrunkTo1440Parallel(benchmark::State &state)
{
    importThroughLoader(state, 1440);
}

// Decodes every file in turn on the benchmark's thread, with no event loop: the sequential
// baseline for the parallel import.
void BM_DecodeFullSizeOneThread(benchmark::State &state)
{
    const QList<QUrl> &urls = photographs();
    for (auto _ : state) {
        for (const QUrl &url : urls)
            benchmark::DoNotOptimize(plumbrook::decodePickedImage(url.toLocalFile()));
    }
    state.counters["photos"] = kPhotos;
}

void BM_DecodeShrunkTo1440OneThread(benchmark::State &state)
{
    const QList<QUrl> &urls = photographs();
    for (auto _ : state) {
        for (const QUrl &url : urls)
            benchmark::DoNotOptimize(plumbrook::decodePickedImage(url.toLocalFile(), 1440));
    }
    state.counters["photos"] = kPhotos;
}

// The same 1 ms timer with nothing else running: the machine's own jitter.
void BM_UiTimerIdleBaseline(benchmark::State &state)
{
    qint64 worstGapMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 gap = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { gap = std::max(gap, sinceTick.restart()); });
        // Stops the loop after 400 ms, about 400 ticks.
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        loop.exec();
        worstGapMs = std::max(worstGapMs, gap);
    }
    state.counters["max_ui_gap_ms"] = static_cast<double>(worstGapMs);
}

// Wall time is used because decoding on other threads would not count toward this thread's CPU
// time.
BENCHMARK(BM_ImportFullSizeParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImportShrunkTo1440Parallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeFullSizeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_DecodeShrunkTo1440OneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_UiTimerIdleBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication start without a display. Timers and event loops
    // need that application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Writes the photographs before any benchmark starts, so the writing is never timed.
    photographs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
