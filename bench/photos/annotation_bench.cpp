// The annotated thumbnail and the annotation editor, in one run:
//  1. the thumbnail of a 1440 px photograph with a 200-shape drawing (render, JPEG 0.8, write)
//     against vipsthumbnail making a thumbnail of the same size and quality from the same file:
//     a whole process against a whole process, and 20 photographs in one process against 20;
//  2. the editor's first frame after the push, on that photograph and drawing;
//  3. frames while a pen stroke is drawn over 1,000 shapes.
// Prints medians; run under QT_QPA_PLATFORM=offscreen.
#include "TestImages.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "photos/AnnotatedRendering.h"

#include <LimneryView.h>
#include <limnery/Drawing.h>
#include <limnery/DrawingJson.h>
#include <limnery/EllipseShape.h>
#include <limnery/LineShape.h>
#include <limnery/PenShape.h>
#include <limnery/RectShape.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>

// These static QML plugins are imported so that the Plumbrook.Photos import in the scenes below
// resolves.
Q_IMPORT_QML_PLUGIN(Plumbrook_UiPlugin)
Q_IMPORT_QML_PLUGIN(Plumbrook_PhotosPlugin)

namespace {

using namespace plumbrook;

// Takes the upper middle value after sorting: {1, 2, 3, 4} gives 3, not 2.5. An empty vector gives
// 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The index is p times the count, truncated: 240 values with p 0.5 give index 120. The index is
// capped at the last element, so p 1 gives the maximum.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

/** Shapes of several kinds spread over a 720 × 540 drawing. */
QByteArray drawingJson(int shapes)
{
    // The seed is fixed, so a given shape count always gives the same drawing. Kinds cycle
    // rectangle, ellipse, line, pen by index and colours cycle red, blue, yellow, so 200 shapes
    // make 50 of each kind.
    limnery::Drawing drawing(QSizeF(720, 540));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 720), y(0, 540);
    const limnery::Color colors[] = {limnery::colors::red, limnery::colors::blue, limnery::colors::yellow};
    for (int i = 0; i < shapes; ++i) {
        const limnery::Color color = colors[i % 3];
        switch (i % 4) {
        case 0: {
            auto rect = std::make_shared<limnery::RectShape>();
            rect->setA({x(random), y(random)});
            rect->setB(rect->a() + QPointF(40, 30));
            rect->setStrokeColor(color);
            rect->setStrokeWidth(3);
            drawing.add(rect);
            break;
        }
        case 1: {
            auto ellipse = std::make_shared<limnery::EllipseShape>();
            ellipse->setA({x(random), y(random)});
            ellipse->setB(ellipse->a() + QPointF(50, 30));
            ellipse->setStrokeColor(color);
            ellipse->setStrokeWidth(5);
            drawing.add(ellipse);
            break;
        }
        case 2: {
            auto line = std::make_shared<limnery::LineShape>();
            line->setA({x(random), y(random)});
            line->setB({x(random), y(random)});
            line->setStrokeColor(color);
            line->setStrokeWidth(3);
            drawing.add(line);
            break;
        }
        default: {
            auto pen = std::make_shared<limnery::PenShape>();
            QPointF at(x(random), y(random));
            pen->setStart(at);
            pen->setStrokeColor(color);
            pen->setStrokeWidth(5);
            // Twenty segments, each 4 px to the right and alternately 3 px up and down, make an 80
            // px wide zigzag.
            for (int s = 0; s < 20; ++s) {
                const QPointF next = at + QPointF(4, s % 2 ? 3 : -3);
                pen->addSegment({at, next, 5});
                at = next;
            }
            pen->setFinished(true);
            drawing.add(pen);
            break;
        }
        }
    }
    // The drawing is written out as JSON, the form in which the annotation file is read back.
    return limnery::writeDrawing(drawing).value();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first because a fresh home has none. A failed open or a short
    // write ends the process.
    FileUtility::createParentDirectoryIfNeeded(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

ImageListItemModel fixture(const QString &name, int shapes)
{
    const FileUtility &files = FileUtility::shared();
    // The photograph and its annotation are stored under the same name. The record carries only
    // the id and the photograph's URL, which is all that writeThumbnail and the editor are given.
    writeFile(files.documentPath(FileUtility::imagesFolder, name + QStringLiteral(".jpeg")), test::photographJpeg(1440, 1080));
    writeFile(files.annotationPath(name), drawingJson(shapes));
    ImageListItemModel record;
    record.id = name;
    record.location = files.documentUrl(FileUtility::imagesFolder, name + QStringLiteral(".jpeg"));
    return record;
}

/** The thumbnail worker's job for one photograph: render, encode as JPEG 0.8, write. */
void writeThumbnail(const ImageListItemModel &record, const QString &out)
{
    ImageEditingRepositoryImpl repository(FileUtility::shared());
    const auto image = repository.annotatedImage(record);
    // The annotated image is the photograph with its drawing rendered on it; if none comes back,
    // the process ends.
    if (!image)
        qFatal("no annotated image");
    const QByteArray jpeg = images::encodeJpeg(*image, 0.8);
    // QSaveFile writes to a temporary file and commit renames it into place, so the thumbnail
    // appears whole or not at all.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        qFatal("cannot write the thumbnail");
}

double timedProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    // QProcess::execute blocks until the program exits, so the time covers start-up, work and
    // exit. It returns -2 when the program cannot start and -1 when it crashes, and both end the
    // process here.
    const int rc = QProcess::execute(program, arguments);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (rc != 0)
        qFatal("%s failed (%d)", qPrintable(program), rc);
    return ms;
}

/**
 * Like against like, in pairs whose order alternates: a process of ours that makes one
 * thumbnail against one vipsthumbnail process, and 20 thumbnails in one process of each.
 */
void thumbnailAgainstVips(const ImageListItemModel &record, int runs)
{
    // Both programs write to this one output file, each run overwriting the last.
    const QString out = QDir::temp().filePath(QStringLiteral("plumbrook-bench-thumb.jpeg"));
    const QString photo = record.location->toLocalFile();
    // This executable runs again with --thumbnail and renders from the fixture that is already in
    // PLUMBROOK_HOME.
    const auto oursOnce = [&] {
        return timedProcess(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--thumbnail"), record.id.value(), out});
    };
    const auto vipsOnce = [&] {
        // --size 720 and Q=80 match our 720 px output and JPEG quality 0.8, but vipsthumbnail
        // draws no annotation.
        return timedProcess(QStringLiteral("vipsthumbnail"),
                            {photo, QStringLiteral("--size"), QStringLiteral("720"), QStringLiteral("-o"), out + QStringLiteral("[Q=80]")});
    };
    std::vector<double> ours, vips, ratios;
    // Even pairs run ours first and odd pairs run vips first, so any advantage of one slot is
    // split between the two. Each ratio compares the two halves of a single pair.
    for (int i = 0; i < runs; ++i) {
        const double first = i % 2 ? vipsOnce() : oursOnce();
        const double second = i % 2 ? oursOnce() : vipsOnce();
        ours.push_back(i % 2 ? second : first);
        vips.push_back(i % 2 ? first : second);
        ratios.push_back(ours.back() / vips.back());
    }

    constexpr int batchSize = 20;
    const QString batchDir = QDir::temp().filePath(QStringLiteral("plumbrook-bench-vips"));
    // Removing the folder first clears copies and thumbnails left by an earlier run.
    QDir(batchDir).removeRecursively();
    QDir().mkpath(batchDir);
    QStringList batch;
    // Twenty copies of the one photograph give vipsthumbnail twenty inputs to handle in a single
    // process.
    for (int i = 0; i < batchSize; ++i) {
        const QString copy = QDir(batchDir).filePath(QStringLiteral("p%1.jpeg").arg(i));
        QFile::copy(photo, copy);
        batch << copy;
    }
    const auto oursBatch = [&] {
        QElapsedTimer timer;
        timer.start();
        // Ours renders the same record twenty times in this process, writing a separate file each
        // time, and reports the time per photograph.
        for (int i = 0; i < batchSize; ++i)
            writeThumbnail(record, QDir(batchDir).filePath(QStringLiteral("ours_%1.jpeg").arg(i)));
        return double(timer.nsecsElapsed()) / 1e6 / batchSize;
    };
    const auto vipsBatch = [&] {
        // One vipsthumbnail process handles all twenty inputs, and its time, start-up included, is
        // divided by twenty.
        return timedProcess(QStringLiteral("vipsthumbnail"),
                            batch + QStringList{QStringLiteral("--size"), QStringLiteral("720"), QStringLiteral("-o"),
                                                QStringLiteral("t_%s.jpeg[Q=80]")})
            / batchSize;
    };
    std::vector<double> oursPer, vipsPer, batchRatios;
    // Six pairs of batches, with the order alternating as in the single-process pairs.
    for (int i = 0; i < 6; ++i) {
        const double first = i % 2 ? vipsBatch() : oursBatch();
        const double second = i % 2 ? oursBatch() : vipsBatch();
        oursPer.push_back(i % 2 ? second : first);
        vipsPer.push_back(i % 2 ? first : second);
        batchRatios.push_back(oursPer.back() / vipsPer.back());
    }
    QDir(batchDir).removeRecursively();
    std::printf("annotated thumbnail (200 shapes, 1440 px -> 720 px, JPEG 0.8), one process each:\n");
    std::printf("  ours: median %.1f ms; vipsthumbnail (no drawing): median %.1f ms; ours / vips (median of pairs) %.2f\n",
                median(ours), median(vips), median(ratios));
    std::printf("the same, %d photographs in one process each, per photograph:\n", batchSize);
    std::printf("  ours: median %.1f ms; vipsthumbnail (no drawing): median %.1f ms; ours / vips (median of pairs) %.2f\n",
                median(oursPer), median(vipsPer), median(batchRatios));
}

// StackView.Immediate pushes without a transition, so the first-frame time includes no animation.
constexpr const char *editorScene = R"(
import QtQuick
import QtQuick.Controls
import Plumbrook.Photos
StackView {
    width: 390; height: 844
    function pushEditor(page) { push(page, {}, StackView.Immediate) }
}
)";

struct EditorWindow
{
    // The engine is declared before the window, so it is destroyed after the window and its items.
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *stack = nullptr;

    EditorWindow()
    {
        // QML modules are looked up in the resources, and the inline scene gets a qrc URL so that
        // its imports resolve against them.
        engine.addImportPath(QStringLiteral(":/"));
        window.resize(820, 1180);
        QQmlComponent component(&engine);
        component.setData(editorScene, QUrl(QStringLiteral("qrc:/Bench.qml")));
        stack = qobject_cast<QQuickItem *>(component.create());
        if (!stack)
            qFatal("%s", qPrintable(component.errorString()));
        stack->setParentItem(window.contentItem());
        stack->setSize(QSizeF(820, 1180));
        // The constructor returns only once the window is exposed, so frames can be swapped before
        // any timing starts.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not exposed");
    }

    QQuickItem *push(const ImageListItemModel &record)
    {
        QQmlComponent editor(&engine);
        editor.setData("import Plumbrook.Photos\nImageEditorView {}", QUrl(QStringLiteral("qrc:/Editor.qml")));
        // The record is passed as an initial property, so the editor holds it before it completes
        // rather than receiving it afterwards.
        QQuickItem *page = qobject_cast<QQuickItem *>(editor.createWithInitialProperties(
            {{QStringLiteral("value"), QVariant::fromValue(record)}}));
        if (!page)
            qFatal("%s", qPrintable(editor.errorString()));
        // The page is passed as a QVariant because QML functions take their arguments as variants.
        QMetaObject::invokeMethod(stack, "pushEditor", Q_ARG(QVariant, QVariant::fromValue(page)));
        return page;
    }
};

limnery::quick::LimneryView *canvasOf(QQuickItem *page)
{
    // Finds the canvas by object name and returns null until the editor has created it.
    return page->findChild<limnery::quick::LimneryView *>(QStringLiteral("editor_canvas"));
}

void editorFirstFrame(const ImageListItemModel &record, int runs)
{
    std::vector<double> firstFrames;
    for (int i = 0; i < runs; ++i) {
        // Each run gets a new window and engine, so no run starts from the previous run's scene.
        EditorWindow scene;
        QElapsedTimer timer;
        bool ready = false;
        double at = 0;
        QQuickItem *page = nullptr;
        // Connected before the push. page is null until push returns, so earlier frames are
        // skipped, and only the first swapped frame on which the canvas is visible and holds
        // shapes is recorded.
        QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &scene.window, [&] {
            auto *canvas = page ? canvasOf(page) : nullptr;
            if (!ready && canvas && canvas->isVisible() && canvas->hasShapes()) {
                ready = true;
                at = double(timer.nsecsElapsed()) / 1e6;
            }
        });
        timer.start();
        page = scene.push(record);
        const double pushed = double(timer.nsecsElapsed()) / 1e6;
        double photoReady = 0;
        double installed = 0;
        QQuickItem *photo = page->findChild<QQuickItem *>(QStringLiteral("editor_photograph"));
        QElapsedTimer limit;
        limit.start();
        // Polls in 5 ms slices for up to five seconds. Calling update on each pass keeps frames
        // coming, so frameSwapped fires once the drawing is in.
        while (!ready && limit.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Status 1 is Image.Ready. This check and the next only record when the photograph
            // finished decoding and when the drawing arrived, for the BENCH_DETAIL line; each
            // stays 0 if never seen.
            if (!photoReady && photo && photo->property("status").toInt() == 1)
                photoReady = double(timer.nsecsElapsed()) / 1e6;
            auto *canvas = canvasOf(page);
            if (!installed && canvas && canvas->hasShapes())
                installed = double(timer.nsecsElapsed()) / 1e6;
            scene.window.update();
        }
        if (!ready)
            qFatal("the editor never showed its drawing");
        firstFrames.push_back(at);
        if (qEnvironmentVariableIsSet("BENCH_DETAIL"))
            std::printf("  pushed %.1f ms, photograph decoded %.1f ms, drawing installed %.1f ms, first frame %.1f ms\n",
                        pushed, photoReady, installed, at);
    }
    std::printf("editor first frame with the photograph and its 200 shapes, after the push: median %.1f ms\n",
                median(firstFrames));
}

void strokeFrames(const ImageListItemModel &record)
{
    EditorWindow scene;
    QQuickItem *page = scene.push(record);
    limnery::quick::LimneryView *canvas = nullptr;
    QElapsedTimer limit;
    limit.start();
    // The comma expression looks the canvas up again on every pass, waiting up to ten seconds for
    // it to hold shapes and be visible.
    while (limit.elapsed() < 10000 && !(canvas = canvasOf(page), canvas && canvas->hasShapes() && canvas->isVisible()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!canvas)
        qFatal("no canvas");
    // The pen tool is selected, and pending events run, before the press below starts the stroke.
    canvas->selectTool(QStringLiteral("Pen"));
    QCoreApplication::processEvents();

    int frames = 0;
    QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &scene.window, [&] { ++frames; });
    // Positions are mapped into scene coordinates, which are the window's, because the mouse
    // events are sent to the window.
    const QPointF origin = canvas->mapToScene(QPointF(0, 0));
    const QPointF start = origin + QPointF(canvas->width() * 0.2, canvas->height() * 0.5);
    QTest::mousePress(&scene.window, Qt::LeftButton, {}, start.toPoint());
    std::vector<double> frameTimes;
    QElapsedTimer timer;
    // 240 moves cross 60% of the canvas width, starting 20% across at mid-height and swaying up to
    // 40 px vertically. Each move is timed until the next swapped frame, with a cap of one second.
    for (int i = 1; i <= 240; ++i) {
        const QPointF at = start + QPointF(canvas->width() * 0.6 * i / 240.0, 40 * std::sin(i / 10.0));
        timer.restart();
        const int before = frames;
        QTest::mouseMove(&scene.window, at.toPoint());
        while (frames == before && timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        frameTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QTest::mouseRelease(&scene.window, Qt::LeftButton, {}, start.toPoint());
    // The shape count is read from the canvas's drawing after the stroke, or 0 when there is no
    // drawing; the fps figure is 1000 divided by the median frame time.
    std::printf("pen stroke over %zu shapes: frame median %.2f ms, 95th percentile %.2f ms (%.0f fps at the median)\n",
                canvas->canvas().drawing() ? canvas->canvas().drawing()->shapes().size() : size_t(0), median(frameTimes),
                percentile(frameTimes, 0.95), 1000.0 / median(frameTimes));
}

} // namespace

int main(int argc, char **argv)
{
    // An existing QT_QPA_PLATFORM is kept, so the benchmark can run on a real display; otherwise
    // it runs offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // A fixed home in the temporary folder, rather than a QTemporaryDir, lets the thumbnail child
    // processes find the fixture that the parent wrote there.
    const QString home = QDir::temp().filePath(QStringLiteral("plumbrook-annotation-bench"));
    // --thumbnail NAME OUT: the one-thumbnail process, on the fixture the parent made.
    const bool thumbnailChild = argc == 4 && QByteArray(argv[1]) == "--thumbnail";
    // Only the parent clears the home, because a child needs the fixture to stay in place.
    if (!thumbnailChild)
        QDir(home).removeRecursively();
    // Set before QGuiApplication, so every path the app computes falls inside this home.
    qputenv("PLUMBROOK_HOME", home.toUtf8());
    QGuiApplication app(argc, argv);
    if (thumbnailChild) {
        const QString name = QString::fromLocal8Bit(argv[2]);
        ImageListItemModel record;
        record.id = name;
        record.location = FileUtility::shared().documentUrl(FileUtility::imagesFolder, name + QStringLiteral(".jpeg"));
        writeThumbnail(record, QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    // The style is set before any QML is loaded, as Qt Quick Controls requires.
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const ImageListItemModel shapes200 = fixture(QStringLiteral("BENCH200"), 200);
    const ImageListItemModel shapes1000 = fixture(QStringLiteral("BENCH1000"), 1000);
    // Runs 21 single-process pairs and 11 editor first frames on the 200-shape fixture, then the
    // stroke over the 1,000-shape one.
    thumbnailAgainstVips(shapes200, 21);
    editorFirstFrame(shapes200, 11);
    strokeFrames(shapes1000);
    QDir(home).removeRecursively();
    return 0;
}
