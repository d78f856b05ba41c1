#include "issues/SpeechToTextEnabledKey.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace plumbrook {

namespace {

// The next object up the view tree: the parent item, else the window, else the QObject parent.
QObject *treeParent(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        if (item->parentItem())
            return item->parentItem();
        if (item->window())
            return item->window();
    }
    if (qobject_cast<QQuickWindow *>(object))
        return nullptr;
    return object->parent();
}

SpeechToTextEnabledKey *existingKey(QObject *object)
{
    return qobject_cast<SpeechToTextEnabledKey *>(
        qmlAttachedPropertiesObject<SpeechToTextEnabledKey>(object, false));
}

} // namespace

SpeechToTextEnabledKey::SpeechToTextEnabledKey(QObject *attachee)
    : QObject(attachee), m_attachee(attachee)
{
    watchAncestors();
    m_value = valueFor(treeParent(m_attachee));
}

SpeechToTextEnabledKey *SpeechToTextEnabledKey::qmlAttachedProperties(QObject *object)
{
    return new SpeechToTextEnabledKey(object);
}

bool SpeechToTextEnabledKey::valueFor(QObject *object)
{
    for (QObject *node = object; node; node = treeParent(node)) {
        if (const SpeechToTextEnabledKey *key = existingKey(node); key && key->m_ownValue)
            return *key->m_ownValue;
    }
    return false;
}

void SpeechToTextEnabledKey::setValue(bool value)
{
    if (m_ownValue == value)
        return;
    m_ownValue = value;
    resolve();
}

void SpeechToTextEnabledKey::resetValue()
{
    if (!m_ownValue)
        return;
    m_ownValue.reset();
    resolve();
}

void SpeechToTextEnabledKey::resolve()
{
    const bool value = m_ownValue ? *m_ownValue : valueFor(treeParent(m_attachee));
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
    updateDescendants();
}

// Moving any ancestor changes what this item inherits, so every link of the chain is watched.
void SpeechToTextEnabledKey::watchAncestors()
{
    for (const auto &connection : std::as_const(m_watches))
        disconnect(connection);
    m_watches.clear();
    const auto changed = [this] {
        watchAncestors();
        resolve();
    };
    for (QObject *node = m_attachee; node; node = treeParent(node)) {
        if (auto *item = qobject_cast<QQuickItem *>(node)) {
            m_watches << connect(item, &QQuickItem::parentChanged, this, changed);
            m_watches << connect(item, &QQuickItem::windowChanged, this, changed);
        }
    }
}

void SpeechToTextEnabledKey::updateDescendants()
{
    QList<QQuickItem *> pending;
    if (auto *item = qobject_cast<QQuickItem *>(m_attachee))
        pending = item->childItems();
    else if (auto *window = qobject_cast<QQuickWindow *>(m_attachee))
        pending = {window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        SpeechToTextEnabledKey *key = existingKey(item);
        if (key && key->m_ownValue)
            continue; // its subtree follows its own value
        if (key)
            key->resolve(); // tells its own subtree when it changes
        else
            pending << item->childItems();
    }
}

} // namespace plumbrook
