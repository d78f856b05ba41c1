/*
 * Keeps an optional value in step with one page on a stack. setValue compares presence before and
 * after the change and asks the QML link, by signal, to push, replace or pop, while attachPage and
 * pageLeft report back what the stack did. The current page sits in m_page, watched through its
 * destroyed() signal, and takePage is the one place that lets go of it and cuts that watch. A page
 * that leaves by itself clears the value and emits dismiss(); abandon clears the value with no
 * dismissal.
 */
#include "platform/ui/NavigationLinkState.h"

#include <QJSValue>

namespace plumbrook {

NavigationLinkState::NavigationLinkState(QObject *parent)
    : QObject(parent)
{
}

bool NavigationLinkState::isPresent(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // QML hands undefined and null over wrapped in a QJSValue, so the wrapped value decides.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        return !js.isUndefined() && !js.isNull();
    }
    return true;
}

void NavigationLinkState::setValue(const QVariant &value)
{
    const bool wasPresent = isPresent(m_value);
    const bool nowPresent = isPresent(value);
    if (!wasPresent && !nowPresent)
        return;
    // Also comparing the types means values of different types that compare equal, such as 1 and
    // true, still replace the page.
    if (wasPresent && nowPresent && m_value.metaType() == value.metaType() && m_value == value)
        return;

    m_value = nowPresent ? value : QVariant();
    Q_EMIT valueChanged();

    // Absent to present pushes, present to present replaces, present to absent pops. takePage runs
    // first in both of the last two, so the old page's destruction never reaches pageLeft.
    if (!wasPresent) {
        Q_EMIT pushRequested(m_value);
    } else if (nowPresent) {
        // The old page goes away with the replace; it must not count as a return.
        QObject *old = takePage();
        Q_EMIT replaceRequested(old, m_value);
    } else {
        QObject *old = takePage();
        Q_EMIT popRequested(old);
        Q_EMIT dismiss();
    }
}

void NavigationLinkState::setActive(bool active)
{
    if (active == isActive())
        return;
    setValue(active ? QVariant(true) : QVariant());
}

void NavigationLinkState::attachPage(QObject *page)
{
    if (m_page == page)
        return;
    takePage();
    m_page = page;
    // A stack that deletes the page without a depth change (clear) still counts as leaving.
    if (page)
        connect(page, &QObject::destroyed, this, [this, page] { pageLeft(page); });
    Q_EMIT pageChanged();
}

void NavigationLinkState::pageLeft(QObject *page)
{
    // Ignores reports for a page already replaced or released.
    if (!page || page != m_page)
        return;
    takePage();
    if (!isPresent(m_value))
        return;
    m_value = QVariant();
    Q_EMIT valueChanged();
    Q_EMIT dismiss();
}

void NavigationLinkState::abandon()
{
    takePage();
    if (!isPresent(m_value))
        return;
    m_value = QVariant();
    Q_EMIT valueChanged();
}

QObject *NavigationLinkState::takePage()
{
    QObject *old = m_page;
    if (old)
        disconnect(old, nullptr, this, nullptr);
    m_page = nullptr;
    if (old)
        Q_EMIT pageChanged();
    return old;
}

} // namespace plumbrook
