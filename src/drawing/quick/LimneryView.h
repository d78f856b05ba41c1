#pragma once

#include "LimneryTextEditor.h"

#include "limnery/DrawingTool.h"
#include "limnery/LimneryCanvas.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace limnery {
class SelectionTool;
class TextTool;
}

namespace limnery::quick {

/**
 * The drawing canvas as a Qt Quick item: shows a LimneryCanvas at the item's
 * size, feeds it mouse and touch from the press on (one touch followed, a
 * tap told from a drag at 10 points), outlines the selected shape and hosts
 * the text editor over an edited text shape.
 *
 * It holds the twelve tools, chosen by name, and tells its host (the
 * annotation editor) what the canvas tells: tool switches, drags, settings
 * changes, taps on the selected shape and taps away from edited text. A
 * stored drawing keeps its coordinate space; the item scales it to its size.
 */
class LimneryView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString toolName READ toolName NOTIFY toolChanged)
    Q_PROPERTY(QStringList toolNames READ toolNames CONSTANT)
    /** An invalid colour means none (no stroke). */
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)
    /** An invalid colour means none (no fill). */
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(QString fontName READ fontName WRITE setFontName NOTIFY fontNameChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasShapes READ hasShapes NOTIFY drawingChanged)
    Q_PROPERTY(QSizeF drawingSize READ drawingSize NOTIFY drawingChanged)
    Q_PROPERTY(limnery::quick::LimneryTextEditor *textEditor READ textEditor CONSTANT)

public:
    explicit LimneryView(QQuickItem *parent = nullptr);
    ~LimneryView() override;

    /** The canvas, for C++ hosts (rendering, the engine's own objects). */
    LimneryCanvas &canvas() const { return *m_canvas; }
    /** The tool of that name ("Rectangle", "Pen", …), or none. */
    DrawingToolPtr tool(const QString &name) const;

    QString toolName() const;
    QStringList toolNames() const;
    QColor strokeColor() const;
    void setStrokeColor(const QColor &color);
    QColor fillColor() const;
    void setFillColor(const QColor &color);
    double strokeWidth() const;
    void setStrokeWidth(double width);
    QString fontName() const;
    void setFontName(const QString &name);
    double fontSize() const;
    void setFontSize(double size);
    bool canUndo() const;
    bool canRedo() const;
    bool hasSelection() const;
    bool hasShapes() const;
    QSizeF drawingSize() const;
    LimneryTextEditor *textEditor() const { return m_textEditor; }

    /** Switches to the named tool on the next turn of the event loop; false for an unknown name. */
    Q_INVOKABLE bool selectTool(const QString &name);
    /** Opens the selected text shape in the text tool. */
    Q_INVOKABLE void editSelectedText();
    /**
     * Ends the editing of a text shape (Escape): what was typed is kept as one undo step and the
     * shape stays selected. False when no text is being edited.
     */
    Q_INVOKABLE bool endTextEditing();
    Q_INVOKABLE void clearSelection();
    /** Removes the selected shape as one undo step. */
    Q_INVOKABLE void removeSelectedShape();
    Q_INVOKABLE void clearStrokeColor();
    Q_INVOKABLE void clearFillColor();
    /** Undo and redo; what is typed into a text shape is committed first, so undo takes it first. */
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void clearRedoStack();
    /**
     * Replaces the drawing with one read from its JSON form, starting a new
     * undo history; false (and the drawing unchanged) when it does not read.
     */
    Q_INVOKABLE bool loadDrawing(const QByteArray &json, bool strict = true);
    /** Replaces the drawing with a new, empty one of the item's size. */
    Q_INVOKABLE void newDrawing();
    /** The drawing's JSON form as annotation files store it (pretty-printed, sorted keys); empty when it cannot be written. */
    Q_INVOKABLE QByteArray drawingJson() const;

Q_SIGNALS:
    void toolChanged(const QString &toolName);
    void dragBegan(const QString &toolName);
    void dragEnded(const QString &toolName);
    void strokeColorChanged();
    void fillColorChanged();
    void strokeWidthChanged();
    void fontNameChanged();
    void fontSizeChanged();
    void undoStateChanged();
    void selectionChanged();
    void drawingChanged();
    /** A tap with the selection tool on the shape that is already selected. */
    void selectedShapeTapped(bool isText);
    /** A tap away from the edited text ended its editing (or deleted it), at a point of the item. */
    void tappedOutsideText(QPointF point);

public:
    void paint(QPainter *painter) override;

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    class Hooks;
    friend class Hooks;

    void layoutCanvas();
    void createOverlay();
    void pointerPressed(int id, QPointF position, double time);
    void pointerMoved(int id, QPointF position, double time);
    void pointerReleased(int id, QPointF position, double time);
    void pointerCancelled();
    bool handlePointerEvent(QEvent *event, const QQuickItem *source);
    void replaceDrawing(std::shared_ptr<Drawing> drawing);
    void updateSelectionState();

    std::unique_ptr<LimneryCanvas> m_canvas;
    std::shared_ptr<Hooks> m_hooks;
    std::vector<DrawingToolPtr> m_tools;
    std::shared_ptr<TextTool> m_textTool;
    std::shared_ptr<SelectionTool> m_selectionTool;
    LimneryTextEditor *m_textEditor;
    QQuickItem *m_overlay = nullptr;
    std::optional<int> m_pointer;
    bool m_hasSelection = false;
};

} // namespace limnery::quick
