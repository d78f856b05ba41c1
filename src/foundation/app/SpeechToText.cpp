/*
 * Implements an inherited boolean as a QML attached object. Each object either holds an explicit
 * value or follows the object attached to its nearest visual ancestor. updateInherited finds that
 * ancestor, and runs again when an item's parent or window changes. attachedTo creates ancestor
 * objects on demand, so the chain builds upward as needed. Changes flow down: each object listens
 * to its ancestor's enabledChanged and re-emits it only while it has no explicit value of its own.
 */
#include "foundation/app/SpeechToText.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace plumbrook {

SpeechToText::SpeechToText(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        // Moving the item to another parent or window re-resolves the ancestor, so the value
        // follows the new place.
        connect(item, &QQuickItem::parentChanged, this, &SpeechToText::updateInherited);
        connect(item, &QQuickItem::windowChanged, this, &SpeechToText::updateInherited);
    }
    // Resolved at construction, so enabled() inherits from the first read.
    updateInherited();
}

SpeechToText *SpeechToText::qmlAttachedProperties(QObject *object)
{
    return new SpeechToText(object);
}

SpeechToText *SpeechToText::attachedTo(QObject *object)
{
    // create is true, so an ancestor with no attached object gets one; it holds no explicit value
    // and inherits further up in turn.
    return qobject_cast<SpeechToText *>(qmlAttachedPropertiesObject<SpeechToText>(object, true));
}

bool SpeechToText::enabled() const
{
    if (m_explicit)
        return *m_explicit;
    // m_inherited is a QPointer, so it becomes null if the ancestor object is destroyed; with no
    // explicit value the flag then reads false.
    return m_inherited ? m_inherited->enabled() : false;
}

void SpeechToText::setEnabled(bool enabled)
{
    const bool before = this->enabled();
    m_explicit = enabled;
    // The old and new values are compared: setting false where false was already inherited emits
    // nothing.
    if (before != enabled)
        Q_EMIT enabledChanged();
}

void SpeechToText::resetEnabled()
{
    const bool before = enabled();
    m_explicit.reset();
    if (before != enabled())
        Q_EMIT enabledChanged();
}

void SpeechToText::updateInherited()
{
    QObject *ancestor = nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(m_attachee)) {
        // parentItem comes first; the window is used only for an item with no parent item.
        if (item->parentItem())
            ancestor = item->parentItem();
        else
            ancestor = item->window();
    } else if (!qobject_cast<QQuickWindow *>(m_attachee) && m_attachee) {
        // A non-visual object (a popup, say) follows its object parent.
        for (QObject *parent = m_attachee->parent(); parent; parent = parent->parent()) {
            // Stops at the first item or window among the object parents; if there is none,
            // ancestor stays null.
            if (qobject_cast<QQuickItem *>(parent) || qobject_cast<QQuickWindow *>(parent)) {
                ancestor = parent;
                break;
            }
        }
    }
    // No ancestor means nothing to inherit, so enabled() falls back to false unless set
    // explicitly.
    setInherited(ancestor ? attachedTo(ancestor) : nullptr);
}

void SpeechToText::setInherited(SpeechToText *inherited)
{
    if (inherited == m_inherited)
        return;
    const bool before = enabled();
    // Drops the listener on the previous ancestor, so its changes no longer reach this object.
    disconnect(m_inheritedConnection);
    m_inherited = inherited;
    if (inherited) {
        m_inheritedConnection = connect(inherited, &SpeechToText::enabledChanged, this, [this] {
            // An explicit value masks the ancestor's changes; only objects still inheriting pass
            // them on.
            if (!m_explicit)
                Q_EMIT enabledChanged();
        });
    }
    if (before != enabled())
        Q_EMIT enabledChanged();
}

} // namespace plumbrook
