#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace limnery::quick {

/** The pictures of the text editor's controls: a bin, a turning arrow and a two-headed arrow. */
class LimneryControlIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    enum class Kind { Delete, ResizeAndRotate, ChangeWidth };
    Q_ENUM(Kind)

    explicit LimneryControlIcon(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void kindChanged();
    void colorChanged();

private:
    Kind m_kind = Kind::Delete;
    QColor m_color = Qt::white;
};

} // namespace limnery::quick
