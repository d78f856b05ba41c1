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
    Q_PROPERTY(QColor settingsCardBackground READ settingsCardBackground CONSTANT)
    Q_PROPERTY(QColor pressedRow READ pressedRow CONSTANT)
    Q_PROPERTY(QColor inputFill READ inputFill CONSTANT)
    Q_PROPERTY(QColor signatureBoxFill READ signatureBoxFill CONSTANT)
    Q_PROPERTY(QColor overlayButton READ overlayButton CONSTANT)
    Q_PROPERTY(QColor overlayDeleteButton READ overlayDeleteButton CONSTANT)
    Q_PROPERTY(QColor signaturePad READ signaturePad CONSTANT)
    Q_PROPERTY(QColor signingLine READ signingLine CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor pageBorder READ pageBorder CONSTANT)
    Q_PROPERTY(QColor importTint READ importTint CONSTANT)
    Q_PROPERTY(QColor importForeground READ importForeground CONSTANT)
    Q_PROPERTY(QColor exportTint READ exportTint CONSTANT)
    Q_PROPERTY(QColor dimming READ dimming CONSTANT)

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
    /** The translucent white of the settings pages' cards. */
    static QColor settingsCardBackground() { return QColor::fromRgbF(1, 1, 1, 0.7f); }
    /** A settings row's highlight while it is pressed. */
    static QColor pressedRow() { return QColor::fromRgbF(0, 0, 0, 0.06f); }
    /** The grey fill of a text field and of the company logo's box. */
    static QColor inputFill() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f); }
    /** The fainter grey of the signature's box on the settings screen. */
    static QColor signatureBoxFill() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.1f); }
    /** The dark translucent circle of a button over a picture. */
    static QColor overlayButton() { return QColor::fromRgbF(0.11f, 0.11f, 0.12f, 0.7f); }
    /** The red translucent circle of a delete button over a picture. */
    static QColor overlayDeleteButton() { return QColor::fromRgbF(1, 0, 0, 0.7f); }
    /** The paper of the signature sheet's pads. */
    static QColor signaturePad() { return QColor(0xFA, 0xFA, 0xFA); }
    /** The line a signature is drawn above. */
    static QColor signingLine() { return QColor::fromRgbF(0, 0, 0, 0.3f); }
    /** A report page's paper in the preview: a printed page leaves its margins unpainted. */
    static QColor paper() { return QColor(0xFF, 0xFF, 0xFF); }
    /** The outline around a report page in the preview. */
    static QColor pageBorder() { return QColor(0xC8, 0xC8, 0xCC); }
    /** The import card's tint, drawn faint behind it. */
    static QColor importTint() { return QColor(0xFF, 0xA5, 0x00); }
    /** The import card's symbol and title: a darker orange that reads on its tint. */
    static QColor importForeground() { return QColor(0xC2, 0x5E, 0x00); }
    /** The export card's tint, drawn faint behind it. */
    static QColor exportTint() { return QColor(0x00, 0x80, 0x00); }
    /** Dims a page, drawn translucent, while a backup or restore runs. */
    static QColor dimming() { return QColor(0x00, 0x00, 0x00); }

    /** A colour by its name ("WindowBackground", "AccentColor"); invalid for other names. */
    Q_INVOKABLE static QColor named(const QString &name);
};

} // namespace plumbrook
