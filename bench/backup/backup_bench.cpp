// Backup and restore of a Documents folder of photographs (500 MB by default), side by side
// with the command-line tools doing the same work on the same files, interleaved in one run:
//   backup:  our backup (store copy + parallel deflate)  vs  zip -r -6 -q of Documents
//   restore: our restore (checks, staging, swap)          vs  unzip -q of our archive
// Prints each round and the medians and ratios.
//
//   backup_bench [--megabytes 500] [--rounds 5] [--threads 0] [--small-files 0]
//
// With --round-trip it makes one archive instead, through the export/import view model, tests it
// with unzip -t, restores it through the view model into a new state and compares every file:
//   backup_bench --round-trip --megabytes 4400 --small-files 70000
//   backup_bench --round-trip --megabytes 0 --large-file 4200     (one file over 4 GiB)
#include "TestImages.h"

#include "backup/BackupService.h"
#include "backup/ExportImportViewModel.h"
#include "foundation/store/PersistenceController.h"
#include "platform/keyvalue/KeyValueStore.h"
#include "platform/notifications/NotificationCenter.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

using namespace plumbrook;

// Both the source and the target state use this same layout under their own root, so backup and
// restore work on separate trees. Only the Documents and tmp folders are created here; the store,
// preferences and journal are file paths, and their files are not made here.
BackupLocations locationsUnder(const QString &root)
{
    BackupLocations locations;
    locations.documents = root + QStringLiteral("/Documents");
    locations.temporary = root + QStringLiteral("/tmp");
    locations.storeFile = root + QStringLiteral("/Tarnwick.sqlite");
    locations.preferencesFile = root + QStringLiteral("/preferences.json");
    locations.journalFile = root + QStringLiteral("/restore.journal");
    QDir().mkpath(locations.documents);
    QDir().mkpath(locations.temporary);
    return locations;
}

/** Photographs of about 4.5 MB each until `megabytes` are written; each file is distinct. */
qint64 writePhotographs(const QString &folder, qint64 megabytes)
{
    QDir().mkpath(folder);
    // The eight base JPEGs are rendered in parallel, 4000 to 4056 pixels wide by 3000 high at
    // quality 92. They are reused in turn, so each further file costs a copy and a small insert
    // instead of a new encode.
    QList<QByteArray> bases = QtConcurrent::blockingMapped(QList<int>{0, 1, 2, 3, 4, 5, 6, 7}, [](int i) {
        return plumbrook::test::photographJpeg(4000 + 8 * i, 3000, 92);
    });
    qint64 written = 0;
    // The total is checked before each file is written, so it can overshoot `megabytes` by up to
    // one photograph. With 0, no photograph is written.
    for (int i = 0; written < megabytes * 1024 * 1024; ++i) {
        // QByteArray is implicitly shared, and the insert below detaches this copy, so the base
        // images stay unchanged.
        QByteArray jpeg = bases.at(i % bases.size());
        // A comment segment after SOI makes every file's bytes its own.
        const QByteArray comment = QByteArray("photograph ") + QByteArray::number(i);
        // A COM segment: the marker, then a big-endian length that counts its own two bytes. For i
        // = 7, "photograph 7" is 12 bytes, so the length is 14, written as 0x00 0x0E.
        QByteArray segment("\xFF\xFE", 2);
        segment.append(char((comment.size() + 2) >> 8)).append(char((comment.size() + 2) & 0xFF)).append(comment);
        jpeg.insert(2, segment);
        // Names are padded to five digits, so they sort in write order up to 99999.jpeg.
        QFile file(folder + QStringLiteral("/%1.jpeg").arg(i, 5, 10, QLatin1Char('0')));
        // A short write aborts the whole run, so no timing is ever taken on a partial set of
        // files.
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qFatal("cannot write the photographs");
        written += jpeg.size();
    }
    return written;
}

// Declared ahead because roundTrip, defined above runTool, calls it.
double runTool(const QString &program, const QStringList &arguments, const QString &workingDirectory);

/** Small files such as drawings: `count` of them, a few hundred bytes to a few kilobytes each. */
qint64 writeSmallFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    qint64 written = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray shape = QByteArray("{\"kind\":\"pen\",\"points\":[") + QByteArray::number(i) + "," + QByteArray::number(i * 31 % 977) + "]},";
        // A file holds 1 + i % 40 copies of its shape, so sizes cycle through 40 lengths. The
        // trailing "{}" follows the last comma inside the array.
        const QByteArray drawing = "{\"shapes\":[" + shape.repeated(1 + i % 40) + "{}]}";
        QFile file(folder + QStringLiteral("/small-%1.annot").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(drawing) != drawing.size())
            qFatal("cannot write the small files");
        written += drawing.size();
    }
    return written;
}

/** One file of `megabytes`, each mebibyte an eighth noise and the rest zeros, so that it deflates fast. */
qint64 writeLargeFile(const QString &path, qint64 megabytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the large file");
    QByteArray block(1024 * 1024, '\0');
    // A 32-bit xorshift with fixed shifts and a fixed seed, so every run writes the same bytes.
    // The state carries over between blocks, so each mebibyte holds different noise.
    quint32 state = 2463534242u;
    for (qint64 i = 0; i < megabytes; ++i) {
        // Only the first 131,072 bytes of each block are overwritten; the other seven eighths stay
        // zero from construction.
        for (int j = 0; j < block.size() / 8; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            block[j] = char(state);
        }
        if (file.write(block) != block.size())
            qFatal("cannot write the large file");
    }
    // This is the requested size, not a count of bytes written: any block that fails to write has
    // already aborted the run.
    return megabytes * block.size();
}

/** Relative path to SHA-1 of every file below `folder`. */
QMap<QString, QByteArray> digests(const QString &folder)
{
    // Keys are paths relative to `folder`, so trees under different roots compare equal when their
    // names and contents match. An empty folder gives an empty map.
    QMap<QString, QByteArray> files;
    const QDir base(folder);
    // Hidden files and subfolders are included, so dot files below Documents are compared too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        files.insert(base.relativeFilePath(file.fileName()), hash.result());
    }
    return files;
}

/** Waits, with the event loop running, until the view model is done; its toast. */
QString finish(ExportImportViewModel &viewModel)
{
    // Blocks for up to 100 ms waiting for events, so queued results can reach the view model, then
    // checks processing() again.
    while (viewModel.processing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto toast = viewModel.toastMessage();
    // Returns the message, followed by ": subtitle" when there is a subtitle; with no toast, the
    // result is empty.
    return toast ? toast->message + (toast->subTitle.isEmpty() ? QString() : QStringLiteral(": ") + toast->subTitle) : QString();
}

/** One archive of the source, made and restored through the screen's view model, checked whole. */
int roundTrip(const std::shared_ptr<BackupService> &backup, const std::shared_ptr<BackupService> &restore, const QString &work)
{
    QElapsedTimer timer;
    timer.start();
    ExportImportViewModel exporter(backup);
    exporter.generateBackup();
    const QString exported = finish(exporter);
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;
    // The export line is printed before the check below, so a failed export still shows its toast.
    const QString archive = exporter.backupFileUrl().toLocalFile();
    std::printf("export: %s in %.0f ms, archive %.1f MB\n", qPrintable(exported), exportMs, double(QFileInfo(archive).size()) / 1048576.0);
    if (archive.isEmpty())
        return 1;

    // runTool aborts the run on a non-zero exit, so reaching the next line means the archive
    // tested clean.
    const double testMs = runTool(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive}, work);
    std::printf("unzip -t: no errors, %.0f ms\n", testMs);

    timer.restart();
    // The importer works through the restore service, whose locations form the separate target
    // tree.
    ExportImportViewModel importer(restore);
    importer.importPickedFile(QUrl::fromLocalFile(archive));
    const QString imported = finish(importer);
    std::printf("import into a new state: %s in %.0f ms\n", qPrintable(imported), double(timer.nsecsElapsed()) / 1e6);

    // Only the Documents trees are compared; the store and preferences are not.
    const auto before = digests(backup->locations().documents);
    const auto after = digests(restore->locations().documents);
    std::printf("%lld files in Documents; restored %lld, %s\n", qint64(before.size()), qint64(after.size()),
                before == after ? "every one identical" : "NOT IDENTICAL");
    // Success needs identical trees and this exact toast text.
    return before == after && imported == QStringLiteral("Restore Successful") ? 0 : 1;
}

double runTool(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    QElapsedTimer timer;
    timer.start();
    // There is no timeout. A program that fails to start, or exits non-zero, aborts the run and
    // prints its stderr.
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return double(timer.nsecsElapsed()) / 1e6;
}

/** CPU seconds (user + system) of this process, or of its finished children. */
double cpuSeconds(int who)
{
    rusage usage{};
    // RUSAGE_CHILDREN counts only children that have been waited for, which is why runTool waits
    // before callers read it. RUSAGE_SELF counts every thread of this process, so the parallel
    // deflate threads are included.
    getrusage(who, &usage);
    // Seconds and microseconds are summed separately. For example, user 1.6 s and system 0.5 s
    // give 1 + 1,100,000/1e6 = 2.1.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // An even count averages the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives
    // 2.5.
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set only when unset, and before the application object is made.
    if (qEnvironmentVariableIsEmpty("PLUMBROOK_PLUGIN_PATH"))
        qputenv("PLUMBROOK_PLUGIN_PATH", PLUMBROOK_BUILD_PLUGIN_DIR);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption megabytesOption(QStringLiteral("megabytes"), QStringLiteral("Photographs to back up."), QStringLiteral("MB"), QStringLiteral("500"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Interleaved rounds."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"), QStringLiteral("Deflate and inflate threads (0: one per core)."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption smallFilesOption(QStringLiteral("small-files"), QStringLiteral("Small files to add beside the photographs."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption largeFileOption(QStringLiteral("large-file"), QStringLiteral("One file of this size beside the photographs."), QStringLiteral("MB"), QStringLiteral("0"));
    const QCommandLineOption roundTripOption(QStringLiteral("round-trip"), QStringLiteral("One archive through the view model, tested and restored into a new state."));
    parser.addOptions({megabytesOption, roundsOption, threadsOption, smallFilesOption, largeFileOption, roundTripOption});
    parser.process(app);

    // The temporary folder and every archive in it are removed when main returns.
    QTemporaryDir work;
    const BackupLocations source = locationsUnder(work.filePath(QStringLiteral("source")));
    qint64 bytes = writePhotographs(source.documents + QStringLiteral("/images"), parser.value(megabytesOption).toLongLong());
    // The count is taken before large.bin is added to the same folder, so it counts only
    // photographs.
    const int photographs = int(QDir(source.documents + QStringLiteral("/images")).entryList(QDir::Files).size());
    const int smallFiles = parser.value(smallFilesOption).toInt();
    bytes += writeSmallFiles(source.documents + QStringLiteral("/annotations"), smallFiles);
    if (const qint64 large = parser.value(largeFileOption).toLongLong(); large > 0)
        bytes += writeLargeFile(source.documents + QStringLiteral("/images/large.bin"), large);
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("load average at start: %s", loadAverage.readAll().constData());
    std::printf("%d photographs, %d small files, %.1f MB, %d threads\n", photographs, smallFiles, double(bytes) / 1048576.0,
                parser.value(threadsOption).toInt() > 0 ? parser.value(threadsOption).toInt() : QThread::idealThreadCount());

    QString error;
    auto sourceStore = PersistenceController::openStore(source.storeFile, &error);
    NotificationCenter notifications;
    KeyValueStore sourcePreferences(source.preferencesFile);
    // The two services share one NotificationCenter but each has its own store, locations and
    // preferences.
    const auto backupService = std::make_shared<BackupService>(sourceStore, source, sourcePreferences, notifications);
    BackupService &backup = *backupService;
    backup.setThreads(parser.value(threadsOption).toInt());

    const BackupLocations target = locationsUnder(work.filePath(QStringLiteral("target")));
    auto targetStore = PersistenceController::openStore(target.storeFile, &error);
    KeyValueStore targetPreferences(target.preferencesFile);
    const auto restoreService = std::make_shared<BackupService>(targetStore, target, targetPreferences, notifications);
    BackupService &restore = *restoreService;
    restore.setThreads(parser.value(threadsOption).toInt());
    // The round-trip mode skips the timed rounds; both stores are shut down on either path.
    if (parser.isSet(roundTripOption)) {
        const int status = roundTrip(backupService, restoreService, work.path());
        sourceStore->shutdown();
        targetStore->shutdown();
        return status;
    }
    const QString zipOut = work.filePath(QStringLiteral("zip-r.zip"));
    const QString unzipDir = work.filePath(QStringLiteral("unzipped"));

    QList<double> ours, zip, ourRestore, unzip;
    QList<double> oursCpu, zipCpu, ourRestoreCpu, unzipCpu;
    for (int round = 0; round < parser.value(roundsOption).toInt(); ++round) {
        // Without removing it, zip would update the previous round's archive instead of building a
        // new one.
        QFile::remove(zipOut);
        double cpu = cpuSeconds(RUSAGE_CHILDREN);
        zip.append(runTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), zipOut, QStringLiteral("Documents")},
                           work.filePath(QStringLiteral("source"))));
        zipCpu.append(cpuSeconds(RUSAGE_CHILDREN) - cpu);

        QElapsedTimer timer;
        cpu = cpuSeconds(RUSAGE_SELF);
        timer.start();
        const TaskResult<QString> archive = backup.generateBackup();
        ours.append(double(timer.nsecsElapsed()) / 1e6);
        oursCpu.append(cpuSeconds(RUSAGE_SELF) - cpu);
        if (!archive)
            qFatal("backup failed: %s", qPrintable(archive.error().messageOr(QString())));

        // unzip writes into an empty folder each round.
        QDir(unzipDir).removeRecursively();
        cpu = cpuSeconds(RUSAGE_CHILDREN);
        // unzip extracts our archive, not zip's, so both restores decompress the same file.
        unzip.append(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive.value(), QStringLiteral("-d"), unzipDir}, work.path()));
        unzipCpu.append(cpuSeconds(RUSAGE_CHILDREN) - cpu);

        // Each restore starts from the same empty Documents folder.
        QDir(target.documents).removeRecursively();
        QDir().mkpath(target.documents);
        cpu = cpuSeconds(RUSAGE_SELF);
        timer.restart();
        const RestoreResult restored = restore.restoreBackup(archive.value());
        ourRestore.append(double(timer.nsecsElapsed()) / 1e6);
        ourRestoreCpu.append(cpuSeconds(RUSAGE_SELF) - cpu);
        if (!restored)
            qFatal("restore failed: %s", qPrintable(restored.error().detail));
        std::printf("round %d: backup %.0f ms, zip -r -6 %.0f ms; restore %.0f ms, unzip %.0f ms\n", round + 1,
                    ours.last(), zip.last(), ourRestore.last(), unzip.last());
        // Flushes so each round shows as soon as it finishes, even when output is piped.
        std::fflush(stdout);
    }
    // Both sizes are of the last round's archives.
    std::printf("archive %.1f MB (zip -r -6: %.1f MB)\n", double(QFileInfo(source.archivePath()).size()) / 1048576.0,
                double(QFileInfo(zipOut).size()) / 1048576.0);
    // A ratio above 1 means our backup took longer than zip.
    std::printf("median backup %.0f ms vs zip -r -6 %.0f ms: %.2fx the time\n", median(ours), median(zip), median(ours) / median(zip));
    std::printf("median restore %.0f ms vs unzip %.0f ms: %.2fx the time\n", median(ourRestore), median(unzip),
                median(ourRestore) / median(unzip));
    std::printf("median CPU: backup %.2f s vs zip %.2f s; restore %.2f s vs unzip %.2f s\n", median(oursCpu), median(zipCpu),
                median(ourRestoreCpu), median(unzipCpu));
    sourceStore->shutdown();
    targetStore->shutdown();
    return 0;
}
