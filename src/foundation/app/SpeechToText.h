#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <optional>

namespace plumbrook {

/**
 * The speech-to-text flag of the view tree: `SpeechToText.enabled`, set on an item (or window)
 * and inherited by every item under it; false where no ancestor sets it. Voice inputs read it;
 * a screen may set it false on one input.
 *
 * The flag follows the visual parents (an item's parentItem, then its window), so items that
 * are moved or popups shown in the window keep reading the right value.
 */
class SpeechToText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SpeechToText is an attached property")
    QML_ATTACHED(SpeechToText)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled RESET resetEnabled NOTIFY enabledChanged)

public:
    explicit SpeechToText(QObject *attachee);

    static SpeechToText *qmlAttachedProperties(QObject *object);

    bool enabled() const;
    void setEnabled(bool enabled);
    void resetEnabled();

Q_SIGNALS:
    void enabledChanged();

private:
    /** The flag object of the nearest visual ancestor (created on demand). */
    void updateInherited();
    void setInherited(SpeechToText *inherited);
    static SpeechToText *attachedTo(QObject *object);

    QObject *m_attachee;
    std::optional<bool> m_explicit;
    QPointer<SpeechToText> m_inherited;
    QMetaObject::Connection m_inheritedConnection;
};

} // namespace plumbrook
