/*
 * Keeps a signature as it is being made, in one of three tabs: drawn strokes, a picture reduced to
 * ink, or a typed name in a handwriting font. It also works out whether it can be saved, and
 * renders the chosen one off the UI thread, emitting captured with one image. SignaturePad turns
 * mouse and one-finger touch into the capture's strokes and repaints on strokesChanged.
 * SignatureImageItem draws the capture's picture and repaints on pictureChanged. Each item keeps
 * one connection to one capture at a time. canSave reads the busy flag, tab, strokes, picture and
 * name, so every change to any of them emits canSaveChanged.
 */
#include "settings/SignatureCapture.h"

#include "foundation/ui/FutureHelpers.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcSignature, "plumbrook.settings.signature")

namespace plumbrook {

namespace {

constexpr auto kHandwritingFont = ":/Plumbrook/Settings/fonts/DancingScript-Regular.otf";

} // namespace

SignatureCapture::SignatureCapture(QObject *parent)
    : QObject(parent)
{
}

void SignatureCapture::setCurrentTab(Tab tab)
{
    if (m_currentTab == tab)
        return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
    Q_EMIT canSaveChanged();
}

void SignatureCapture::beginStroke(QPointF point)
{
    m_strokes.append(signature::Stroke{point});
    Q_EMIT strokesChanged();
    // Only the first stroke can turn canSave from false to true; later strokes leave it true.
    if (m_strokes.size() == 1)
        Q_EMIT canSaveChanged();
}

void SignatureCapture::extendStroke(QPointF point)
{
    // A move with no stroke begun starts one, so a drag whose press was missed still draws.
    if (m_strokes.isEmpty()) {
        beginStroke(point);
        return;
    }
    m_strokes.last().append(point);
    Q_EMIT strokesChanged();
}

void SignatureCapture::clear()
{
    if (m_strokes.isEmpty())
        return;
    m_strokes.clear();
    Q_EMIT strokesChanged();
    Q_EMIT canSaveChanged();
}

void SignatureCapture::setPicture(const PickedImages &picked)
{
    if (picked.isEmpty())
        return;
    // Each pick gets a new number. A result whose number is no longer current, because a later
    // pick started, is dropped, so only the latest pick lands and clears busy.
    const quint64 request = ++m_pictureRequest;
    setBusy(true);
    whenFinished(QtConcurrent::run([image = picked.images().constFirst()] { return signature::inkFromPicture(image); }),
                 this, [this, request](const QImage &ink) {
                     if (request != m_pictureRequest)
                         return;
                     setBusy(false);
                     m_picture = ink;
                     // A null result marks the picture as having no ink and keeps canSave false on
                     // the Image tab.
                     m_pictureHasNoInk = ink.isNull();
                     Q_EMIT pictureChanged();
                     Q_EMIT canSaveChanged();
                 }, QImage());
}

void SignatureCapture::setTypedName(const QString &name)
{
    if (m_typedName == name)
        return;
    m_typedName = name;
    Q_EMIT typedNameChanged();
    Q_EMIT canSaveChanged();
}

QString SignatureCapture::handwritingFamily()
{
    // The font is registered once, on the first call. A failed load leaves the family empty for
    // the rest of the run.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kHandwritingFont));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCCritical(lcSignature) << "Cannot load the handwriting font" << kHandwritingFont;
            return QString();
        }
        return families.constFirst();
    }();
    return family;
}

QFont SignatureCapture::handwritingFont()
{
    QFont font(handwritingFamily());
    font.setPixelSize(typedPixelSize);
    return font;
}

bool SignatureCapture::canSave() const
{
    // Busy covers both a picture being reduced and a capture being rendered, so a second capture
    // cannot start meanwhile.
    if (m_busy)
        return false;
    switch (m_currentTab) {
    case Tab::Draw:
        return !m_strokes.isEmpty();
    case Tab::Image:
        return !m_picture.isNull();
    case Tab::Type:
        return !m_typedName.trimmed().isEmpty();
    }
    // Reached only for a Tab value outside the three cases.
    return false;
}

void SignatureCapture::capture()
{
    if (!canSave())
        return;
    // Each branch copies the strokes, picture or name into the task, so the worker never reads
    // members the UI thread may change. handwritingFont is built here, on the UI thread, as part
    // of the capture list.
    QFuture<QImage> future;
    switch (m_currentTab) {
    case Tab::Draw:
        future = QtConcurrent::run([strokes = m_strokes] { return signature::renderStrokes(strokes, drawScale); });
        break;
    case Tab::Image:
        // The picture is already ink. Running it as a task keeps all three tabs on the same path
        // through whenFinished.
        future = QtConcurrent::run([picture = m_picture] { return picture; });
        break;
    case Tab::Type:
        future = QtConcurrent::run([name = m_typedName, font = handwritingFont()] {
            return signature::renderTypedName(name, font);
        });
        break;
    }
    setBusy(true);
    whenFinished(future, this, [this](const QImage &image) {
        setBusy(false);
        // Busy is cleared before this check, so a capture with no ink leaves the dialog usable and
        // emits nothing.
        if (image.isNull()) {
            qCWarning(lcSignature) << "The signature has no ink; nothing to save";
            return;
        }
        Q_EMIT captured(PickedImages({image}, 0));
    }, QImage());
}

void SignatureCapture::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canSaveChanged();
}

SignaturePad::SignaturePad(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
}

void SignaturePad::setCapture(SignatureCapture *capture)
{
    if (m_capture == capture)
        return;
    disconnect(m_connection);
    m_capture = capture;
    if (capture)
        m_connection = connect(capture, &SignatureCapture::strokesChanged, this, [this] { update(); });
    Q_EMIT captureChanged();
    update();
}

void SignaturePad::paint(QPainter *painter)
{
    if (!m_capture)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen{QColor::fromRgba(signature::inkColor)};
    pen.setWidthF(signature::penWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    for (const signature::Stroke &stroke : m_capture->strokes()) {
        // A tap gives a one-point stroke, which a polyline would not show, so it is drawn as a
        // point.
        if (stroke.size() == 1)
            painter->drawPoint(stroke.constFirst());
        else
            painter->drawPolyline(stroke.constData(), int(stroke.size()));
    }
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    if (m_capture)
        m_capture->beginStroke(event->position());
    // Keeping the grab stops an enclosing flickable item from taking over the drag as a scroll.
    setKeepMouseGrab(true);
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    if (m_capture)
        m_capture->extendStroke(event->position());
    event->accept();
}

// A release needs no call: the stroke just ends, and the next press starts a new one.
void SignaturePad::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SignaturePad::touchEvent(QTouchEvent *event)
{
    // One finger draws; the pad keeps the gesture so nothing around it scrolls.
    if (!m_capture || event->points().isEmpty()) {
        event->ignore();
        return;
    }
    // Only the first finger draws. Other fingers, and released or stationary points, change
    // nothing, but the event is still accepted.
    const QEventPoint &point = event->points().constFirst();
    if (point.state() == QEventPoint::Pressed) {
        m_capture->beginStroke(point.position());
        setKeepTouchGrab(true);
    }
    else if (point.state() == QEventPoint::Updated)
        m_capture->extendStroke(point.position());
    event->accept();
}

SignatureImageItem::SignatureImageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SignatureImageItem::setCapture(SignatureCapture *capture)
{
    if (m_capture == capture)
        return;
    disconnect(m_connection);
    m_capture = capture;
    if (capture)
        m_connection = connect(capture, &SignatureCapture::pictureChanged, this, [this] { update(); });
    Q_EMIT captureChanged();
    update();
}

void SignatureImageItem::paint(QPainter *painter)
{
    if (!m_capture || m_capture->picture().isNull())
        return;
    const QImage picture = m_capture->picture();
    // A 400×100 picture in a 200×200 item becomes 200×50, placed at (0, 75).
    const QSizeF fitted = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, picture);
}

} // namespace plumbrook
