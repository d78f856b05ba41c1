#pragma once

#include <QColor>
#include <QObject>
#include <QtQmlIntegration>

namespace plumbrook {

/** The app's named colours, in one place: NamedColors.windowBackground in QML. */
class NamedColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel CONSTANT)
    Q_PROPERTY(QColor cardBackground READ cardBackground CONSTANT)
    Q_PROPERTY(QColor feedbackText READ feedbackText CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)

public:
    using QObject::QObject;

    /** "WindowBackground": the background of screens. */
    static QColor windowBackground() { return QColor(0xF2, 0xF2, 0xF7); }
    /** "AccentColor": the app's accent. */
    static QColor accentColor() { return QColor(0x1F, 0x6F, 0xD1); }
    /** Secondary text (captions, dates, counts): at least 4.5:1 on the screens' light backgrounds. */
    static QColor secondaryLabel() { return QColor(0x5F, 0x5F, 0x64); }
    /** The translucent white of the project screen's cards over the window background. */
    static QColor cardBackground() { return QColor::fromRgbF(1, 1, 1, 0.6f); }
    /** The faint text that invites feedback. */
    static QColor feedbackText() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.8f); }
    /** Text and symbols drawn on an accent fill: the create button's plus, the picked day. */
    static QColor onAccent() { return QColor(0xFF, 0xFF, 0xFF); }

    /** A colour by its name ("WindowBackground", "AccentColor"); invalid for other names. */
    Q_INVOKABLE static QColor named(const QString &name);
};

} // namespace plumbrook
