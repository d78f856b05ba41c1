#pragma once

#include <QColor>
#include <QFont>
#include <QMatrix4x4>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace limnery {
class TextShapeEditingView;
}

namespace limnery::quick {

/**
 * What the text editor over the canvas shows while a text shape is edited,
 * for QML: the text, font and colour of the engine's text view, the box it
 * is placed in (a size and a matrix from the box to the canvas item), the
 * three controls' rectangles in the box, and whether it has the keyboard.
 * What the user types comes back through userDidEdit(). Owned by LimneryView.
 */
class LimneryTextEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LimneryView")
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged)
    // The drawn text's tab stops, in the box's units: so the editor wraps and places the caret as drawn.
    Q_PROPERTY(double tabStopDistance READ tabStopDistance CONSTANT)
    Q_PROPERTY(bool hasKeyboard READ hasKeyboard NOTIFY keyboardChanged)
    Q_PROPERTY(QSizeF boxSize READ boxSize NOTIFY geometryChanged)
    Q_PROPERTY(QMatrix4x4 matrix READ matrix NOTIFY geometryChanged)
    Q_PROPERTY(QRectF deleteControl READ deleteControl NOTIFY geometryChanged)
    Q_PROPERTY(QRectF resizeAndRotateControl READ resizeAndRotateControl NOTIFY geometryChanged)
    Q_PROPERTY(QRectF changeWidthControl READ changeWidthControl NOTIFY geometryChanged)

public:
    explicit LimneryTextEditor(QObject *parent = nullptr);
    ~LimneryTextEditor() override;

    bool isActive() const { return m_view != nullptr; }
    QString text() const;
    QFont font() const;
    QColor textColor() const;
    static double tabStopDistance();
    bool hasKeyboard() const;
    QSizeF boxSize() const;
    QMatrix4x4 matrix() const;
    QRectF deleteControl() const;
    QRectF resizeAndRotateControl() const;
    QRectF changeWidthControl() const;

    /** The user changed the text; `preedit` is the input-method composition in progress. */
    Q_INVOKABLE void userDidEdit(const QString &text, const QString &preedit);

    /** The editing view shown over the canvas (none when nothing is edited). */
    void setEditingView(std::shared_ptr<TextShapeEditingView> view);
    /** From the canvas's (drawing) coordinates to the item's. */
    void setViewTransform(const QTransform &transform);
    /** The box point under an item point, for placing the caret; none when outside the box. */
    std::optional<QPointF> boxPoint(QPointF itemPoint) const;
    /** Asks the editor to put the caret at a point of the box. */
    void placeCursor(QPointF boxPoint) { Q_EMIT cursorPlacementRequested(boxPoint); }

    /** A font whose pixel size in QML is the given size in drawing units (one point each). */
    static QFont editorFont(const QString &name, double size);

Q_SIGNALS:
    void activeChanged();
    void textChanged();
    void styleChanged();
    void keyboardChanged();
    void geometryChanged();
    void cursorPlacementRequested(QPointF boxPoint);

private:
    class Observer;
    QRectF controlRect(int type) const;
    QTransform boxTransform() const;

    std::shared_ptr<Observer> m_observer;
    std::shared_ptr<TextShapeEditingView> m_view;
    QTransform m_viewTransform;
};

} // namespace limnery::quick
