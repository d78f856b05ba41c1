#pragma once

#include "TestSupport.h"

#include <QStringList>

#include <initializer_list>
#include <ostream>

/** Readable failures for texts and lists of texts. */
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace limnery::test {

/** Writes down what the canvas tells its host, in order. */
class RecordingViewDelegate final : public LimneryViewDelegate
{
public:
    void limneryViewDidSwitchTo(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        events << QStringLiteral("switch ") + tool->name();
    }
    void limneryViewDidStartDragWith(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        events << QStringLiteral("start ") + tool->name();
    }
    void limneryViewDidEndDragWith(LimneryCanvas &, const DrawingToolPtr &tool) override
    {
        events << QStringLiteral("end ") + tool->name();
    }
    void limneryViewDidChangeStrokeColor(LimneryCanvas &, std::optional<Color> c) override
    {
        events << QStringLiteral("stroke ") + (c ? c->hexString() : QStringLiteral("none"));
    }
    void limneryViewDidChangeFillColor(LimneryCanvas &, std::optional<Color> c) override
    {
        events << QStringLiteral("fill ") + (c ? c->hexString() : QStringLiteral("none"));
    }
    void limneryViewDidChangeStrokeWidth(LimneryCanvas &, double w) override
    {
        events << QStringLiteral("width ") + QString::number(w);
    }
    void limneryViewDidChangeFontName(LimneryCanvas &, const QString &name) override
    {
        events << QStringLiteral("font ") + name;
    }
    void limneryViewDidChangeFontSize(LimneryCanvas &, double size) override
    {
        events << QStringLiteral("size ") + QString::number(size);
    }

    QStringList events;
};

/**
 * A canvas on its own, driven by touch scripts as a finger would: every
 * event a sixtieth of a second after the one before. View and drawing share
 * their coordinates unless a test sizes them apart.
 */
class CanvasScript
{
public:
    static constexpr double frame = 1.0 / 60.0;

    explicit CanvasScript(QSizeF viewSize = QSizeF(200, 200))
    {
        canvas.setDelegate(delegate);
        canvas.setViewSize(viewSize);
    }

    /** Switches and lets the deferred switch run, as the next turn of the event loop would. */
    void use(const DrawingToolPtr &tool, const ShapePtr &shape = nullptr)
    {
        canvas.setTool(tool, shape);
        canvas.runDeferredWork();
    }

    void press(QPointF p, int id = 1) { canvas.touchesBegan({{id, p}}, time += frame); }
    void move(QPointF p, int id = 1) { canvas.touchesMoved({{id, p}}, time += frame); }
    void release(QPointF p, int id = 1) { canvas.touchesEnded({{id, p}}, time += frame); }
    void cancel(int id = 1) { canvas.touchesCancelled({{id, {}}}); }

    void tap(QPointF p)
    {
        press(p);
        release(p);
    }
    /** Down at the first point, through the others, up at the last. */
    void drag(std::initializer_list<QPointF> points)
    {
        const QPointF *p = points.begin();
        press(*p);
        for (++p; p != points.end(); ++p)
            move(*p);
        release(*(points.end() - 1));
    }

    Drawing &drawing() const { return *canvas.drawing(); }
    DrawingOperationStack &stack() const { return *canvas.operationStack(); }
    UserSettings &settings() const { return canvas.userSettings(); }
    ToolSettings &toolSettings() const { return canvas.toolSettings(); }
    /** The document as stored, one element per shape. */
    Json json() const { return written(drawing()); }
    Json shapeJson(std::size_t index = 0) const { return json()["shapes"][index]; }
    const QImage &shown() const { return canvas.displayedImage(); }

    std::shared_ptr<RecordingViewDelegate> delegate = std::make_shared<RecordingViewDelegate>();
    LimneryCanvas canvas;
    double time = 100.0;
};

inline Json point(double x, double y)
{
    return Json::array({x, y});
}

} // namespace limnery::test
