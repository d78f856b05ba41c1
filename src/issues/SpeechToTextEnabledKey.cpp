#include "issues/SpeechToTextEnabledKey.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace plumbrook {

namespace {

// An item, told by its flag rather than by a cast: a QML object keeps claiming its QML type
// while its C++ destructors run, so a cast of an object that is going away would be undefined.
QQuickItem *asItem(QObject *object)
{
    return object && object->isQuickItemType() ? static_cast<QQuickItem *>(object) : nullptr;
}

// The next object up the view tree. An item's is its parent item, else its window, else none:
// an item out of the tree inherits nothing, and never walks into QObject parents, which may be
// half destroyed (a window deleting its children). Another object's is its QObject parent; a
// window is the top.
QObject *treeParent(QObject *object)
{
    if (QQuickItem *item = asItem(object)) {
        if (item->parentItem())
            return item->parentItem();
        return item->window();
    }
    if (object->isWindowType())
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
        if (QQuickItem *item = asItem(node)) {
            m_watches << connect(item, &QQuickItem::parentChanged, this, changed);
            m_watches << connect(item, &QQuickItem::windowChanged, this, changed);
        }
    }
}

void SpeechToTextEnabledKey::updateDescendants()
{
    QList<QQuickItem *> pending;
    if (QQuickItem *item = asItem(m_attachee))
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
