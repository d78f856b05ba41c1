#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace plumbrook {

/**
 * The view-tree flag that offers dictation, read and written in QML as
 * SpeechToTextEnabledKey.value on any item or window. An item reads the value
 * set on itself, else the one set on its nearest ancestor (its window last),
 * else false; it follows changes of those values and of its place in the tree.
 */
class SpeechToTextEnabledKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SpeechToTextEnabledKey is only used as an attached property")
    QML_ATTACHED(plumbrook::SpeechToTextEnabledKey)
    Q_PROPERTY(bool value READ value WRITE setValue RESET resetValue NOTIFY valueChanged)

public:
    explicit SpeechToTextEnabledKey(QObject *attachee);

    static SpeechToTextEnabledKey *qmlAttachedProperties(QObject *object);
    // The flag as `object` reads it, whether or not it has the attached object yet.
    static bool valueFor(QObject *object);

    bool value() const { return m_value; }
    void setValue(bool value);
    // Inherit again instead of using a value of its own.
    void resetValue();

Q_SIGNALS:
    void valueChanged();

private:
    void resolve();
    void watchAncestors();
    void updateDescendants();

    QObject *const m_attachee;
    std::optional<bool> m_ownValue;
    bool m_value = false;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace plumbrook
