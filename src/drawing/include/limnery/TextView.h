#pragma once

#include "limnery/Color.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace limnery {

class TextView;

/** How big a text is in a font when wrapped at a width: (widest line, height of all lines). */
using TextMeasurer = std::function<QSizeF(const QString &text, const QString &fontName, double fontSize, double width)>;

/** Told of what the user does in a text view; every method may be left empty. */
class TextViewDelegate
{
public:
    virtual ~TextViewDelegate() = default;
    /** The user changed the text (typed, deleted, pasted, or moved an input-method composition on). */
    virtual void textViewDidChange(TextView &) {}
    virtual void textViewDidBeginEditing(TextView &) {}
    /** Asked before the view gives up the keyboard; false keeps it. */
    virtual bool textViewShouldEndEditing(TextView &) { return true; }
};

/** Told when anything shown by a text view changed, so that the on-screen editor follows. */
class TextViewObserver
{
public:
    virtual ~TextViewObserver() = default;
    virtual void textViewDidUpdate(TextView &) = 0;
};

/**
 * The text input a text shape is edited in, without a window: its text, the
 * input-method composition in progress (marked text), font, colour and
 * whether it has the keyboard. The engine sets what it shows; the on-screen
 * editor (or a test) reports what the user types with userDidEdit(). Sizes
 * are measured by a TextMeasurer, by default with the engine's TextLayout,
 * so the box fits what a text shape draws. GUI thread only.
 */
class TextView
{
public:
    explicit TextView(TextMeasurer measurer = {});
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    /** The measurer of the text shapes' own layout. */
    static TextMeasurer layoutMeasurer();

    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { m_delegate = std::move(delegate); }
    void setObserver(std::weak_ptr<TextViewObserver> observer) { m_observer = std::move(observer); }

    /** The committed text, without the composition in progress. */
    const QString &text() const { return m_text; }
    /** Sets the text shown; the delegate is not told (only the user's edits reach it). */
    void setText(const QString &text);
    const QString &markedText() const { return m_markedText; }
    bool hasMarkedText() const { return !m_markedText.isEmpty(); }

    const QString &fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    void setFont(const QString &name, double size);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color);

    bool isFirstResponder() const { return m_isFirstResponder; }
    /** Takes the keyboard; the delegate hears didBeginEditing when it did not have it. */
    bool becomeFirstResponder();
    /** Gives the keyboard up unless the delegate refuses; true when the view no longer has it. */
    bool resignFirstResponder();

    /** What the user did: the text now, and the composition in progress (empty when none). */
    void userDidEdit(const QString &text, const QString &markedText = {});

    /** The text's size wrapped at the proposed width (height unbounded). */
    QSizeF sizeThatFits(QSizeF proposed) const;

private:
    void notifyObserver();

    TextMeasurer m_measurer;
    std::weak_ptr<TextViewDelegate> m_delegate;
    std::weak_ptr<TextViewObserver> m_observer;
    QString m_text;
    QString m_markedText;
    QString m_fontName;
    double m_fontSize = 24.0;
    Color m_textColor = colors::black;
    bool m_isFirstResponder = false;
};

} // namespace limnery
