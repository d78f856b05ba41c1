#pragma once

#include "photos/PickedImages.h"
#include "settings/SignatureInk.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * The state of the signature capture sheet: the strokes of the draw tab, the picture of the
 * image tab (already turned into ink), the name of the type tab. capture() makes the signature
 * of the current tab, a transparent picture cropped to its ink, off the UI thread, and hands it
 * back once through captured(). UI thread only.
 */
class SignatureCapture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tab currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY strokesChanged)
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(bool pictureHasNoInk READ pictureHasNoInk NOTIFY pictureChanged)
    Q_PROPERTY(QString typedName READ typedName WRITE setTypedName NOTIFY typedNameChanged)
    Q_PROPERTY(QString handwritingFamily READ handwritingFamily CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    /** The tabs, in the order the sheet shows them. */
    enum class Tab { Draw, Image, Type };
    Q_ENUM(Tab)

    /** Pixels per pad unit of a drawn signature. */
    static constexpr qreal drawScale = 2.0;
    /** Pixel size of the handwriting of a typed signature. */
    static constexpr int typedPixelSize = 96;

    explicit SignatureCapture(QObject *parent = nullptr);

    Tab currentTab() const { return m_currentTab; }
    void setCurrentTab(Tab tab);

    const QList<signature::Stroke> &strokes() const { return m_strokes; }
    int strokeCount() const { return int(m_strokes.size()); }
    Q_INVOKABLE void beginStroke(QPointF point);
    Q_INVOKABLE void extendStroke(QPointF point);
    /** Clears the drawing. */
    Q_INVOKABLE void clear();

    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    bool pictureHasNoInk() const { return m_pictureHasNoInk; }
    /** Takes the first picked picture and turns it into ink off the UI thread. */
    Q_INVOKABLE void setPicture(const plumbrook::PickedImages &picked);

    QString typedName() const { return m_typedName; }
    void setTypedName(const QString &name);

    /** The bundled handwriting font's family; loads it on first use. */
    static QString handwritingFamily();
    static QFont handwritingFont();
    /** The ink of both tabs, so that the typed preview looks like what is saved. */
    static QColor inkColor() { return QColor::fromRgba(signature::inkColor); }

    bool canSave() const;
    bool isBusy() const { return m_busy; }

    /** Makes the current tab's signature; captured() follows unless there is nothing to save. */
    Q_INVOKABLE void capture();

Q_SIGNALS:
    void currentTabChanged();
    void strokesChanged();
    void pictureChanged();
    void typedNameChanged();
    void canSaveChanged();
    void busyChanged();
    void captured(const plumbrook::PickedImages &signature);

private:
    void setBusy(bool busy);

    Tab m_currentTab = Tab::Draw;
    QList<signature::Stroke> m_strokes;
    QImage m_picture;
    bool m_pictureHasNoInk = false;
    quint64 m_pictureRequest = 0;
    QString m_typedName;
    bool m_busy = false;
};

/** The draw tab's pad: paints the capture's strokes and feeds it the pointer's moves. */
class SignaturePad : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(plumbrook::SignatureCapture *capture READ capture WRITE setCapture NOTIFY captureChanged)

public:
    explicit SignaturePad(QQuickItem *parent = nullptr);

    SignatureCapture *capture() const { return m_capture; }
    void setCapture(SignatureCapture *capture);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void captureChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;

private:
    QPointer<SignatureCapture> m_capture;
    QMetaObject::Connection m_connection;
};

/** The image tab's preview: the capture's picture, fitted and centred, keeping its aspect ratio. */
class SignatureImageItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(plumbrook::SignatureCapture *capture READ capture WRITE setCapture NOTIFY captureChanged)

public:
    explicit SignatureImageItem(QQuickItem *parent = nullptr);

    SignatureCapture *capture() const { return m_capture; }
    void setCapture(SignatureCapture *capture);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void captureChanged();

private:
    QPointer<SignatureCapture> m_capture;
    QMetaObject::Connection m_connection;
};

} // namespace plumbrook
