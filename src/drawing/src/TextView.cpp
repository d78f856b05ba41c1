/*
 * Holds the text being edited with its font and colour, measures it through a TextMeasurer, and
 * reports to two parties: setters and responder changes tell the observer, while user edits and
 * the start and end of editing go to the delegate.
 */
#include "limnery/TextView.h"

#include "limnery/TextLayout.h"

namespace limnery {

TextView::TextView(TextMeasurer measurer)
    : m_measurer(measurer ? std::move(measurer) : layoutMeasurer())
{
}

TextMeasurer TextView::layoutMeasurer()
{
    return [](const QString &text, const QString &fontName, double fontSize, double width) {
        return TextLayout(text, fontName, fontSize, width).size();
    };
}

void TextView::setText(const QString &text)
{
    // Setters notify the observer only on a real change; setting the same value twice notifies
    // once.
    if (text == m_text)
        return;
    m_text = text;
    notifyObserver();
}

void TextView::setFont(const QString &name, double size)
{
    if (name == m_fontName && size == m_fontSize)
        return;
    m_fontName = name;
    m_fontSize = size;
    notifyObserver();
}

void TextView::setTextColor(Color color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    notifyObserver();
}

bool TextView::becomeFirstResponder()
{
    if (m_isFirstResponder)
        return true;
    m_isFirstResponder = true;
    notifyObserver();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!m_isFirstResponder)
        return true;
    // The delegate can refuse, which leaves the view first responder and returns false.
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textViewShouldEndEditing(*this))
        return false;
    m_isFirstResponder = false;
    // A composition does not outlive the keyboard.
    m_markedText.clear();
    notifyObserver();
    return true;
}

void TextView::userDidEdit(const QString &text, const QString &markedText)
{
    // User edits reach the delegate only; the observer is not notified here.
    m_text = text;
    m_markedText = markedText;
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidChange(*this);
}

QSizeF TextView::sizeThatFits(QSizeF proposed) const
{
    return m_measurer(m_text, m_fontName, m_fontSize, proposed.width());
}

void TextView::notifyObserver()
{
    if (auto observer = m_observer.lock())
        observer->textViewDidUpdate(*this);
}

} // namespace limnery
