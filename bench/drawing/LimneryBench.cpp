/*
 * Google Benchmark cases for the drawing library: parsing and writing a document of about 1 MB of
 * JSON, rendering a thousand mixed shapes, and rendering one pen stroke of 10,000 segments. Every
 * drawing comes from ShapeFactory with a fixed seed, so each run measures the same shapes. main
 * forces the offscreen platform unless one is already set, and makes the QGuiApplication before
 * Google Benchmark reads its own arguments and runs the cases.
 */
#include "MixedShapes.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace limnery;
using namespace limnery::bench;

/** About 1 MB of JSON: mixed shapes whose pen strokes carry most of the bytes, as real annotations do. */
QByteArray oneMegabyteDocument()
{
    ShapeFactory factory(7);
    auto drawing = std::make_shared<Drawing>(canvas);
    QByteArray json;
    // The JSON is rewritten only when i is a multiple of 50 (0, 50, 100, …), so the size check
    // lags by up to 49 shapes. The final document can therefore go past 1,000,000 bytes by that
    // many shapes.
    for (int i = 0; json.size() < 1'000'000; ++i) {
        drawing->add(factory.make(i, 60));
        if (i % 50 == 0)
            json = writeDrawing(*drawing).value();
    }
    return writeDrawing(*drawing).value();
}

void BM_ReadDocument1MB(benchmark::State &state)
{
    const QByteArray json = oneMegabyteDocument();
    for (auto _ : state) {
        // Each iteration parses the whole document in strict mode; DoNotOptimize keeps the result
        // from being discarded.
        auto drawing = readDrawing(json, {DecodingMode::Strict});
        benchmark::DoNotOptimize(drawing);
    }
    // Bytes processed is iterations times the document size, so the report shows read throughput.
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["bytes"] = double(json.size());
}
BENCHMARK(BM_ReadDocument1MB)->Unit(benchmark::kMillisecond);

void BM_WriteDocument1MB(benchmark::State &state)
{
    // The drawing is read back from JSON, so the writer is timed on a drawing that has already
    // been through the parser.
    const auto drawing = readDrawing(oneMegabyteDocument()).value();
    for (auto _ : state) {
        auto json = writeDrawing(*drawing);
        benchmark::DoNotOptimize(json);
    }
    // One extra write outside the timed loop only supplies the byte count for the throughput
    // figure.
    state.SetBytesProcessed(state.iterations() * writeDrawing(*drawing).value().size());
}
BENCHMARK(BM_WriteDocument1MB)->Unit(benchmark::kMillisecond);

void BM_Render1000MixedShapes(benchmark::State &state)
{
    const auto drawing = mixedDrawing(1000, 30);
    for (auto _ : state) {
        auto image = render(*drawing);
        benchmark::DoNotOptimize(image);
    }
}
// Wall time, and the CPU time of every thread that helped.
BENCHMARK(BM_Render1000MixedShapes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RenderPenStroke10000Segments(benchmark::State &state)
{
    auto drawing = std::make_shared<Drawing>(canvas);
    ShapeFactory factory(3);
    auto pen = factory.pen({720, 540}, 10'000, colors::red, 8);
    pen->setTransform({{360, 270}, 0, 0.5});
    drawing->add(pen);
    for (auto _ : state) {
        auto image = render(*drawing);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderPenStroke10000Segments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; offscreen is only the fallback.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Google Benchmark removes the arguments it knows, so anything left over ends the program with
    // status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
