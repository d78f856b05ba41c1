/*
 * Exposes the engine's text-editing view to QML. It reads the text, font, colour and keyboard
 * state from the current TextShapeEditingView's TextView, and reads the box size, placement and
 * control rectangles from the view itself. The private Observer is registered on both the view and
 * its text view while one is set. It turns their callbacks into Qt change signals and is detached
 * whenever the view is replaced or the editor is destroyed. What the user types comes back through
 * userDidEdit into the TextView, and boxPoint maps item points back into the box.
 */
#include "LimneryTextEditor.h"

#include "limnery/FontResolver.h"
#include "limnery/TextLayout.h"
#include "limnery/TextShapeEditingView.h"
#include "limnery/TextView.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace limnery::quick {

/** Follows the engine's text view and editing view for the QML editor. */
class LimneryTextEditor::Observer final : public TextViewObserver, public TextShapeEditingViewObserver
{
public:
    // Caches the last text and keyboard state, so that textChanged and keyboardChanged are emitted
    // only on a real change. styleChanged is emitted on every update because font and colour are
    // not cached.
    explicit Observer(LimneryTextEditor &editor) : m_editor(editor) {}

    void textViewDidUpdate(TextView &view) override
    {
        if (view.text() != m_text) {
            m_text = view.text();
            Q_EMIT m_editor.textChanged();
        }
        if (view.isFirstResponder() != m_keyboard) {
            m_keyboard = view.isFirstResponder();
            Q_EMIT m_editor.keyboardChanged();
        }
        Q_EMIT m_editor.styleChanged();
    }
    void editingViewDidLayout(TextShapeEditingView &) override { Q_EMIT m_editor.geometryChanged(); }

    // Re-bases the cache on a newly set view, so the next update is compared with that view and
    // not with the previous one.
    void reset(const TextView *view)
    {
        m_text = view ? view->text() : QString();
        m_keyboard = view && view->isFirstResponder();
    }

private:
    LimneryTextEditor &m_editor;
    QString m_text;
    bool m_keyboard = false;
};

LimneryTextEditor::LimneryTextEditor(QObject *parent)
    : QObject(parent), m_observer(std::make_shared<Observer>(*this))
{
}

LimneryTextEditor::~LimneryTextEditor()
{
    // Drops this editor's observer from the view and its text view, which may outlive the editor.
    if (m_view) {
        m_view->setObserver({});
        m_view->textView().setObserver({});
    }
}

void LimneryTextEditor::setEditingView(std::shared_ptr<TextShapeEditingView> view)
{
    // Setting the same view again neither re-registers the observer nor emits any signal.
    if (view == m_view)
        return;
    if (m_view) {
        m_view->setObserver({});
        m_view->textView().setObserver({});
    }
    m_view = std::move(view);
    if (m_view) {
        m_view->setObserver(m_observer);
        m_view->textView().setObserver(m_observer);
    }
    // Every property may differ with another view, or with none, so all signals are emitted after
    // the cache is reset.
    m_observer->reset(m_view ? &m_view->textView() : nullptr);
    Q_EMIT activeChanged();
    Q_EMIT textChanged();
    Q_EMIT styleChanged();
    Q_EMIT keyboardChanged();
    Q_EMIT geometryChanged();
}

void LimneryTextEditor::setViewTransform(const QTransform &transform)
{
    if (transform == m_viewTransform)
        return;
    m_viewTransform = transform;
    Q_EMIT geometryChanged();
}

QString LimneryTextEditor::text() const
{
    return m_view ? m_view->textView().text() : QString();
}

QFont LimneryTextEditor::font() const
{
    return m_view ? editorFont(m_view->textView().fontName(), m_view->textView().fontSize()) : QFont();
}

QColor LimneryTextEditor::textColor() const
{
    return m_view ? m_view->textView().textColor().toQColor() : QColor(Qt::black);
}

double LimneryTextEditor::tabStopDistance()
{
    return TextLayout::tabStopDistance;
}

bool LimneryTextEditor::hasKeyboard() const
{
    return m_view && m_view->textView().isFirstResponder();
}

QSizeF LimneryTextEditor::boxSize() const
{
    return m_view ? m_view->bounds().size() : QSizeF();
}

QTransform LimneryTextEditor::boxTransform() const
{
    if (!m_view)
        return {};
    // QTransform maps row vectors, so a box point is first offset by the box's top-left, then
    // transformed by the view's own transform, then mapped from drawing to item coordinates. For
    // example, with bounds at (10, 20), an identity view transform and a 2x view scale, the box
    // origin lands at (20, 40).
    return QTransform::fromTranslate(m_view->bounds().x(), m_view->bounds().y()) * m_view->transform() * m_viewTransform;
}

QMatrix4x4 LimneryTextEditor::matrix() const
{
    return QMatrix4x4(boxTransform());
}

std::optional<QPointF> LimneryTextEditor::boxPoint(QPointF itemPoint) const
{
    if (!m_view)
        return std::nullopt;
    bool invertible = false;
    // A transform that cannot be inverted, such as a zero scale, gives no point rather than a
    // wrong one.
    const QTransform inverse = boxTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const QPointF p = inverse.map(itemPoint);
    // The test is made in box coordinates. For example, in a 100 x 40 box the point (120, 10) is
    // outside and gives none.
    if (!QRectF(QPointF(), boxSize()).contains(p))
        return std::nullopt;
    return p;
}

// Finds the first control whose drag action matches the given type and returns its rectangle
// relative to the box's top-left, because boxTransform already adds that offset. It returns an
// empty rectangle when there is no view or no such control.
QRectF LimneryTextEditor::controlRect(int type) const
{
    if (!m_view)
        return {};
    for (const TextShapeEditingView::Control &control : m_view->controls()) {
        if (int(control.dragActionType) == type)
            return m_view->controlRect(control).translated(-m_view->bounds().topLeft());
    }
    return {};
}

QRectF LimneryTextEditor::deleteControl() const
{
    return controlRect(int(TextShapeEditingView::DragActionType::Delete));
}

QRectF LimneryTextEditor::resizeAndRotateControl() const
{
    return controlRect(int(TextShapeEditingView::DragActionType::ResizeAndRotate));
}

QRectF LimneryTextEditor::changeWidthControl() const
{
    return controlRect(int(TextShapeEditingView::DragActionType::ChangeWidth));
}

void LimneryTextEditor::userDidEdit(const QString &text, const QString &preedit)
{
    if (!m_view)
        return;
    TextView &textView = m_view->textView();
    // The editor echoing what the engine just set is no edit.
    if (text == textView.text() && preedit == textView.markedText())
        return;
    textView.userDidEdit(text, preedit);
}

// For example, at 96 logical DPI a size of 24 gives 18 points, which Qt Quick shows as 24 pixels,
// one per drawing unit. With AA_Use96Dpi set, 96 is used whatever the screen is.
QFont LimneryTextEditor::editorFont(const QString &name, double size)
{
    QFont font = FontResolver::font(name, size);
    // Qt Quick turns points into pixels at the screen's logical DPI; the
    // shapes lay text out at 72, one point to a unit.
    int dpi = 96;
    if (!QGuiApplication::testAttribute(Qt::AA_Use96Dpi)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpi = qRound(screen->logicalDotsPerInchY());
    }
    // A size that is zero, negative, NaN or infinite, or a DPI that is not positive, leaves the
    // size FontResolver chose.
    if (size > 0 && std::isfinite(size) && dpi > 0)
        font.setPointSizeF(size * 72.0 / dpi);
    return font;
}

} // namespace limnery::quick
