// Run: build/dev/bench/foundation_bench [--benchmark_filter=...]
// Everything happens in a fresh temporary PLUMBROOK_HOME with a store on disk.

#include "ProjectStoreFill.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace plumbrook;

namespace {

using bench::issuesPerProject;
using bench::photographsPerIssue;
using bench::projectCount;

/** A 12-megapixel photograph-like JPEG (gradients and noise, so it compresses like one). */
QString twelveMegapixelJpeg()
{
    // The static initializer builds the file once per process; 4000 × 3000 gives the twelve
    // megapixels. The gradient supplies smooth content and the seeded noise supplies fine detail,
    // and the file has the same bytes on every run.
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(90, 120, 160));
        gradient.setColorAt(1, QColor(200, 170, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // bounded(24) gives 0 to 23, so the noise runs from -12 to 11. It is added equally
                // to all three channels, and each channel is clamped to 0–255.
                const int noise = int(random.bounded(24)) - 12;
                const QRgb p = line[x];
                line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255), qBound(0, qBlue(p) + noise, 255));
            }
        }
        const QString file = AppPaths::temporary() + QStringLiteral("/camera.jpeg");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(images::encodeJpeg(image, 0.9));
        return file;
    }();
    return path;
}

std::shared_ptr<ObjectStore> openStore(const QString &name)
{
    QString error;
    // Stores live directly under the app root, inside the temporary home that main sets up. A
    // failed open ends the process with the store's error text.
    auto store = PersistenceController::openStore(AppPaths::root() + QLatin1Char('/') + name, &error);
    if (!store)
        qFatal("Cannot open the benchmark store: %s", qPrintable(error));
    return store;
}

/** 1,000 projects × 20 issues × 2 photographs, with an empty file for every photograph. */
std::shared_ptr<ObjectStore> largeStore()
{
    // The store is filled once per process, so every benchmark that calls largeStore shares the
    // same rows and files, and no timing includes the fill.
    static std::shared_ptr<ObjectStore> store = [] {
        auto opened = openStore(QStringLiteral("large.sqlite"));
        QStringList photographs;
        // All rows go in within one committed transaction, and waitForFinished blocks until the
        // store has run it.
        opened->perform([&photographs](StoreConnection &connection) {
            Transaction transaction(connection);
            photographs = bench::fillProjects(connection);
            transaction.commit();
        }).waitForFinished();
        const FileUtility &files = FileUtility::shared();
        for (const char *folder : {FileUtility::imagesFolder, FileUtility::thumbFolder})
            QDir().mkpath(files.userDocumentDirectory() + QLatin1Char('/') + QLatin1String(folder));
        // Every photograph gets an empty image file, and only those at even indexes get an empty
        // thumbnail, which gives the label's 40,000 and 20,000 files.
        for (qsizetype i = 0; i < photographs.size(); ++i) {
            QFile(files.documentPath(FileUtility::imagesFolder, photographs[i])).open(QIODevice::WriteOnly);
            if (i % 2 == 0)
                QFile(files.documentPath(FileUtility::thumbFolder, photographs[i])).open(QIODevice::WriteOnly);
        }
        return opened;
    }();
    return store;
}

void BM_ImportTwelveMegapixelJpegAsNewIssue(benchmark::State &state)
{
    // Arg(1) decodes with shrink-on-load to the new-issue size and Arg(0) decodes at full size;
    // both then take the same import path.
    const bool shrinkOnLoad = state.range(0) == 1;
    const QString path = twelveMegapixelJpeg();
    // The import store is static, so it keeps growing across both arguments and every iteration:
    // each iteration adds another issue to the project made for this run.
    static auto store = openStore(QStringLiteral("import.sqlite"));
    auto dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
    CreateProjectInfo info;
    info.title = QStringLiteral("Import");
    const QString projectId = dataSource->createProject(info).result().value();
    for (auto _ : state) {
        // Decode (with EXIF orientation), scale to 1440, encode as JPEG, write the file, insert the rows.
        const QImage decoded = shrinkOnLoad ? images::decodeImage(path, images::newIssueMaxDimension) : images::decodeImage(path);
        const TaskResult<IssueImageDataModel> result = dataSource->addIssueWithImage(projectId, decoded).result();
        if (!result)
            state.SkipWithError("import failed");
    }
    state.SetLabel(shrinkOnLoad ? "shrink-on-load decode" : "full-size decode");
}
// UseRealTime reports wall time rather than this thread's CPU time, which would leave out the time
// spent waiting in result().
BENCHMARK(BM_ImportTwelveMegapixelJpegAsNewIssue)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchProjectListRecords(benchmark::State &state)
{
    auto store = largeStore();
    auto dataSource = std::make_shared<ProjectListDataSourceImpl>(store, FileUtility::shared());
    ProjectListRepositoryImpl repository(dataSource, nullptr, store);
    for (auto _ : state) {
        const auto projects = repository.fetchProjects().result();
        if (!projects || projects.value().size() != projectCount)
            state.SkipWithError("fetch failed");
        // DoNotOptimize keeps the fetched records from being dropped as unused.
        benchmark::DoNotOptimize(projects);
    }
    state.SetLabel("1,000 projects x 20 issues x 2 photographs, as records");
}
BENCHMARK(BM_FetchProjectListRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchProjectListRowsOnly(benchmark::State &state)
{
    auto store = largeStore();
    // Only the data source runs here, with no repository, so the time covers the rows without
    // building records. BM_FetchProjectListRecords minus this time is the records' share.
    ProjectListDataSourceImpl dataSource(store, FileUtility::shared());
    for (auto _ : state)
        benchmark::DoNotOptimize(dataSource.fetchProjects().result());
    state.SetLabel("the store part of the fetch");
}
BENCHMARK(BM_FetchProjectListRowsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CleanupWorkerOverLargeStore(benchmark::State &state)
{
    auto store = largeStore();
    ResourceCleanupWorkerImpl worker(store, nullptr, CleanupEnvironment::of(FileUtility::shared()));
    for (auto _ : state) {
        const auto result = worker.cleanupObsoleteResources().result();
        // The expected count is the product of the fill's counts, 40,000 for 1,000 × 20 × 2, and
        // any other count marks the run as failed.
        if (!result || result.value().imageRows != projectCount * issuesPerProject * photographsPerIssue)
            state.SkipWithError("cleanup failed");
    }
    state.SetLabel("40,000 rows, 40,000 photograph and 20,000 thumbnail files");
}
BENCHMARK(BM_CleanupWorkerOverLargeStore)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication start without a display. PLUMBROOK_HOME is set
    // before AppPaths::ensureCreated, so every app path falls inside the temporary directory.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("plumbrook.*.info=false\nplumbrook.*.debug=false"));
    AppPaths::ensureCreated();

    // benchmark::Initialize removes its own flags from argv, so anything still left is unknown and
    // ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
