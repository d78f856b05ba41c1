#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/**
 * State machine behind the navigation links: an optional value (or a Boolean)
 * that is mirrored by one page on a StackView. The QML link performs the stack
 * operations it asks for and reports the page it pushed and pages that left.
 *
 * Rules: absent -> present pushes; present -> another present value replaces the
 * page (no dismissal); present -> absent pops and emits dismiss() once; a page
 * leaving the stack by itself (back) clears the value and emits dismiss() once.
 * GUI thread only.
 */
class NavigationLinkState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value READ value WRITE setValue RESET clear NOTIFY valueChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY valueChanged)
    Q_PROPERTY(QObject *page READ page NOTIFY pageChanged)

public:
    explicit NavigationLinkState(QObject *parent = nullptr);

    /** Undefined, null, a null pointer and an invalid variant are absent; everything else is present. */
    static bool isPresent(const QVariant &value);

    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

    bool isActive() const { return isPresent(m_value); }
    /** Boolean form: true sets the value `true` when absent, false clears it. */
    void setActive(bool active);

    QObject *page() const { return m_page; }

    /** The link pushed or rebuilt `page` for the current value. */
    Q_INVOKABLE void attachPage(QObject *page);
    /** `page` is no longer on the stack (back navigation, pop, clear). */
    Q_INVOKABLE void pageLeft(QObject *page);
    /** The link could not push: forget the value without a dismissal. */
    Q_INVOKABLE void abandon();

Q_SIGNALS:
    void valueChanged();
    void pageChanged();
    void pushRequested(const QVariant &value);
    void replaceRequested(QObject *page, const QVariant &value);
    void popRequested(QObject *page);
    void dismiss();

private:
    QObject *takePage();

    QVariant m_value;
    QObject *m_page = nullptr; // watched through destroyed()
};

} // namespace plumbrook
