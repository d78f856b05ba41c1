// Test scene for the drawing canvas (not shipped): a photograph with the
// canvas over it and a tool bar of every tool, colours, widths, undo, redo and
// delete. Start it under Xvfb and draw, or let it draw by itself.
//
//   drawing_scene [--width 1100] [--height 900] [--photo file]
//                 [--screenshot out.png] [--script out-folder]
//
// --script clicks the tool bar and draws with all twelve tools through real
// mouse and key events, saving a screenshot after each step and the drawing's
// JSON in the folder, then quits.
#include "LimneryView.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

// Registers the statically linked canvas plugin, then builds a window from the scene QML over
// either a given photograph or one painted at start-up. After locating the canvas by object name,
// it either waits and saves one screenshot, runs a scripted drawing session, or stays open for
// manual use. Script drives the window only through QTest mouse and key events aimed at items
// found by object name, so names such as "tool:Pen", "stroke:red", "fill:none", "width:5", "undo"
// and "redo" must match the QML. Points are given as fractions of the canvas and mapped into
// window coordinates before each event.
Q_IMPORT_QML_PLUGIN(LimneryPlugin)

namespace {

/** A stand-in site photograph: sky, a brick wall with a crack, a window and a floor. */
QImage makePhotograph(QSize size)
{
    // Everything is drawn in image pixels scaled from the requested size, so a different size
    // gives the same picture in proportion.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.35);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(200, 220, 235));
    p.fillRect(QRectF(0, 0, w, h * 0.35), sky);

    // Bricks, each a little different, as a camera would see them.
    QRandomGenerator random(7);
    const double brickW = w / 16;
    const double brickH = h / 28;
    // The fixed seed of 7 makes brick tones the same on every run, so screenshots can be compared.
    // Rows continue while their offset stays under half the height: for h = 1200, brickH is about
    // 42.9, rows 0 to 13 are drawn, and the last one ends exactly at 0.8h, where the floor begins.
    for (int row = 0; row * brickH < h * 0.5; ++row) {
        const double y = h * 0.3 + row * brickH;
        // Odd rows start half a brick to the left to stagger the joints; the negative start also
        // lets the first brick be clipped at the left edge.
        const double shift = (row % 2) * brickW / 2;
        for (double x = -shift; x < w; x += brickW) {
            // bounded(40) gives 0 to 39, so red runs 150 to 189, green 70 to 89 and blue 50 to 63.
            const int tone = int(random.bounded(40));
            // The 2 px inset on every side leaves a 4 px joint between neighbouring bricks.
            p.fillRect(QRectF(x + 2, y + 2, brickW - 4, brickH - 4), QColor(150 + tone, 70 + tone / 2, 50 + tone / 3));
        }
        // A 2 px mortar band is painted along the top of each row, over the bricks' inset edge.
        p.fillRect(QRectF(0, y, w, 2), QColor(190, 185, 175));
    }
    p.fillRect(QRectF(0, h * 0.8, w, h * 0.2), QColor(110, 105, 100));
    // A window with a frame.
    p.fillRect(QRectF(w * 0.62, h * 0.38, w * 0.22, h * 0.24), QColor(235, 235, 230));
    // The inner pane is 0.015 of each dimension inside the outer rectangle, which leaves the
    // lighter frame showing around it.
    p.fillRect(QRectF(w * 0.635, h * 0.395, w * 0.19, h * 0.21), QColor(70, 90, 110));
    // The crack.
    QPainterPath crack;
    crack.moveTo(w * 0.2, h * 0.32);
    // Each of the twelve points steps 0.035h down and 0.015w right, with odd points pushed a
    // further 0.01w to make a zigzag: i = 1 lands at (0.225w, 0.355h) and i = 12 at (0.38w,
    // 0.74h).
    for (int i = 1; i <= 12; ++i)
        crack.lineTo(w * (0.2 + 0.015 * i + (i % 2) * 0.01), h * (0.32 + 0.035 * i));
    // The pen is at least 2 px wide and scales with the image; a 1600 px wide image gets 4 px.
    p.setPen(QPen(QColor(40, 30, 25), std::max(2.0, w / 400)));
    p.drawPath(crack);
    return image;
}

/** The item of that object name in the visual tree (Repeater delegates included). */
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    // The search is depth-first and pre-order, so when names repeat, the first match in child
    // order wins. The result is nullptr when nothing matches.
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

/** Plays a list of steps, one per turn of the event loop with a pause, so the window paints between them. */
class Script
{
public:
    // The window and canvas are not owned and must outlive the script; the folder must already
    // exist for the screenshots to save.
    Script(QQuickWindow *window, limnery::quick::LimneryView *canvas, QString folder)
        : m_window(window), m_canvas(canvas), m_folder(std::move(folder))
    {
    }

    // Canvas fractions become window coordinates, which QTest events expect. For example, (0.5,
    // 0.5) on an 800×600 canvas is canvas point (400, 300) mapped to the scene.
    QPointF at(double x, double y) const { return m_canvas->mapToScene(QPointF(x * m_canvas->width(), y * m_canvas->height())); }

    // Clicks the centre of the named item. A missing name only logs a warning, so the rest of the
    // script still runs.
    void click(const QString &objectName)
    {
        QQuickItem *item = findItem(m_window->contentItem(), objectName);
        if (!item) {
            qWarning("No item %s", qPrintable(objectName));
            return;
        }
        QTest::mouseClick(m_window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        // The short wait lets the event loop deliver the click and repaint before the next step.
        QTest::qWait(30);
    }
    void tool(const QString &name) { click(QStringLiteral("tool:") + name); }
    void tap(QPointF p)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, p.toPoint());
        QTest::qWait(30);
    }
    // A press at the first point, moves through the rest with a short wait each so they arrive as
    // separate events, then a release at the last. The list must not be empty.
    void drag(const std::vector<QPointF> &points)
    {
        QTest::mousePress(m_window, Qt::LeftButton, {}, points.front().toPoint());
        for (std::size_t i = 1; i < points.size(); ++i) {
            QTest::mouseMove(m_window, points[i].toPoint());
            QTest::qWait(5);
        }
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, points.back().toPoint());
        QTest::qWait(30);
    }
    /** A straight drag in a few steps. */
    void line(QPointF from, QPointF to, int steps = 6)
    {
        std::vector<QPointF> points;
        // This gives steps + 1 evenly spaced points including both ends; from (0, 0) to (60, 0)
        // with 6 steps gives x = 0, 10, …, 60.
        for (int i = 0; i <= steps; ++i)
            points.push_back(from + (to - from) * (double(i) / steps));
        drag(points);
    }
    void type(const QString &text)
    {
        // Each character is sent as its Latin-1 key code.
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        QTest::qWait(30);
    }
    void shot(const QString &name)
    {
        // The longer wait lets the last change paint before the window is grabbed into
        // folder/name.png.
        QTest::qWait(120);
        m_window->grabWindow().save(m_folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Order matters here: each tool, colour and width click sets the state that the following
    // drags draw with.
    void run()
    {
        tool(QStringLiteral("Rectangle"));
        line(at(0.05, 0.05), at(0.3, 0.25));
        tool(QStringLiteral("Pen"));
        std::vector<QPointF> wave;
        // 41 points run x from 0.08 to 0.38 along a sine wave of amplitude 0.05 around y = 0.55.
        for (int i = 0; i <= 40; ++i)
            wave.push_back(at(0.08 + 0.3 * i / 40, 0.55 + 0.05 * std::sin(i / 4.0)));
        drag(wave);
        click(QStringLiteral("stroke:yellow"));
        tool(QStringLiteral("Arrow"));
        line(at(0.5, 0.1), at(0.33, 0.3));
        shot(QStringLiteral("01-rectangle-pen-arrow"));

        click(QStringLiteral("stroke:white"));
        tool(QStringLiteral("Text"));
        tap(at(0.45, 0.72));
        type(QStringLiteral("Crack in render"));
        shot(QStringLiteral("02-text-editing"));
        tap(at(0.9, 0.95)); // away: the scene goes back to the selection tool
        shot(QStringLiteral("03-text-committed"));

        tool(QStringLiteral("Eraser"));
        click(QStringLiteral("width:12"));
        // This vertical stroke at x = 0.2 crosses the pen wave drawn earlier.
        line(at(0.2, 0.45), at(0.2, 0.65));
        // The width goes back to 5 for the shapes that follow.
        click(QStringLiteral("width:5"));

        click(QStringLiteral("stroke:blue"));
        click(QStringLiteral("fill:orange"));
        tool(QStringLiteral("Ellipse"));
        line(at(0.62, 0.05), at(0.8, 0.22));
        // Fill is cleared after the ellipse so that the line is drawn unfilled.
        click(QStringLiteral("fill:none"));
        click(QStringLiteral("stroke:green"));
        tool(QStringLiteral("Line"));
        line(at(0.05, 0.9), at(0.4, 0.82));
        click(QStringLiteral("stroke:purple"));
        click(QStringLiteral("fill:yellow"));
        tool(QStringLiteral("Star"));
        line(at(0.84, 0.05), at(0.98, 0.3));
        click(QStringLiteral("fill:none"));
        click(QStringLiteral("stroke:orange"));
        tool(QStringLiteral("Triangle"));
        line(at(0.62, 0.45), at(0.75, 0.65));
        click(QStringLiteral("stroke:red"));
        tool(QStringLiteral("Pentagon"));
        line(at(0.78, 0.45), at(0.92, 0.65));
        click(QStringLiteral("stroke:black"));
        tool(QStringLiteral("Angle"));
        // The Angle tool takes two drags sharing the vertex at (0.7, 0.8).
        line(at(0.55, 0.95), at(0.7, 0.8));
        line(at(0.7, 0.8), at(0.85, 0.9));
        shot(QStringLiteral("04-all-tools"));

        tool(QStringLiteral("Selection"));
        // This point lies inside the rectangle drawn first, from (0.05, 0.05) to (0.3, 0.25), and
        // the next drag starts there to move it.
        tap(at(0.1, 0.1));
        shot(QStringLiteral("05-selected"));
        line(at(0.1, 0.1), at(0.15, 0.32));
        click(QStringLiteral("stroke:green"));
        shot(QStringLiteral("06-moved-restyled"));

        // The text again: select it, tap it to edit, turn it with its control.
        tap(at(0.45, 0.72));
        // The first tap selects the text and the second opens its editor. The wait gives the
        // editor time to become active before it is queried.
        tap(at(0.45, 0.72));
        QTest::qWait(100);
        limnery::quick::LimneryTextEditor *editor = m_canvas->textEditor();
        // If the editor did not open, turning is skipped and the script continues with the
        // remaining steps.
        if (editor->isActive()) {
            // The control and box centre are in box coordinates. The editor matrix maps them onto
            // the canvas, and mapToScene maps them into the window.
            const QTransform box = editor->matrix().toTransform();
            const QPointF handle = m_canvas->mapToScene(box.map(editor->resizeAndRotateControl().center()));
            const QPointF centre = m_canvas->mapToScene(box.map(QRectF(QPointF(), editor->boxSize()).center()));
            const QPointF away = handle - centre;
            // This rotates the centre-to-handle vector by about 20 degrees (cos ≈ 0.94, sin ≈
            // 0.34), and the drag target scales it by 1.3. A handle 100 px right of centre is
            // dragged to centre + (122, 44).
            const QPointF turned(away.x() * 0.94 - away.y() * 0.34, away.x() * 0.34 + away.y() * 0.94);
            line(handle, centre + turned * 1.3);
        }
        shot(QStringLiteral("07-text-turned"));
        // Tapping empty canvas ends the text edit before the undo steps.
        tap(at(0.95, 0.5));

        // Two undos followed by two redos; screenshots 08 and 09 show the drawing before and
        // after.
        click(QStringLiteral("undo"));
        click(QStringLiteral("undo"));
        shot(QStringLiteral("08-two-undone"));
        click(QStringLiteral("redo"));
        click(QStringLiteral("redo"));
        shot(QStringLiteral("09-redone"));

        QFile json(m_folder + QStringLiteral("/drawing.json"));
        // The JSON is written only if the file opens; otherwise the run ends without it.
        if (json.open(QIODevice::WriteOnly))
            json.write(m_canvas->drawingJson());
    }

private:
    QQuickWindow *m_window;
    limnery::quick::LimneryView *m_canvas;
    QString m_folder;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    parser.addHelpOption();
    // Defaults are given as strings and converted with toInt later; a non-numeric value becomes 0.
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("px"), QStringLiteral("1100"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("px"), QStringLiteral("900"));
    const QCommandLineOption photo(QStringLiteral("photo"), QStringLiteral("A photograph to draw on."), QStringLiteral("file"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a screenshot and quit."), QStringLiteral("file"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Draw with every tool, save screenshots in a folder and quit."), QStringLiteral("folder"));
    parser.addOptions({width, height, photo, screenshot, script});
    parser.process(app);

    // The temporary folder is removed when main returns, so the generated photograph lasts as long
    // as the window.
    QTemporaryDir scratch;
    QString photoPath = parser.value(photo);
    if (photoPath.isEmpty()) {
        photoPath = scratch.filePath(QStringLiteral("site.png"));
        makePhotograph(QSize(1600, 1200)).save(photoPath);
    }

    QQmlApplicationEngine engine;
    // Adding ":/" lets the engine resolve QML modules from resources.
    engine.addImportPath(QStringLiteral(":/"));
    // Initial properties are applied as the root object is created, before its bindings first run.
    engine.setInitialProperties({{QStringLiteral("width"), parser.value(width).toInt()},
                                 {QStringLiteral("height"), parser.value(height).toInt()},
                                 {QStringLiteral("photo"), QUrl::fromLocalFile(photoPath)}});
    engine.load(QUrl(QStringLiteral("qrc:/scene/DrawingScene.qml")));
    // Exit code 1 means the scene failed to load or its canvas was not found.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // The canvas is found by its object name "canvas".
    auto *canvas = window->findChild<limnery::quick::LimneryView *>(QStringLiteral("canvas"));
    if (!canvas)
        return 1;

    if (parser.isSet(script)) {
        const QString folder = parser.value(script);
        QDir().mkpath(folder);
        // The 500 ms delay lets the window show and lay out first. The script then runs
        // synchronously inside the timer, with qWait processing events in a nested loop, and the
        // application quits when it finishes.
        QTimer::singleShot(500, &app, [window, canvas, folder] {
            Script(window, canvas, folder).run();
            QCoreApplication::quit();
        });
    } else if (parser.isSet(screenshot)) {
        // The exit code is 0 if the screenshot was saved and 1 otherwise.
        QTimer::singleShot(800, &app, [window, path = parser.value(screenshot)] {
            QCoreApplication::exit(window->grabWindow().save(path) ? 0 : 1);
        });
    }
    // Without --script or --screenshot, the scene runs until the window is closed.
    return QGuiApplication::exec();
}
