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
    Q_PROPERTY(QColor cardBackground READ cardBackground CONSTANT)
    Q_PROPERTY(QColor feedbackText READ feedbackText CONSTANT)
    Q_PROPERTY(QColor photoBackground READ photoBackground CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor imagePlaceholder READ imagePlaceholder CONSTANT)
    Q_PROPERTY(QColor noColorSwatch READ noColorSwatch CONSTANT)
    Q_PROPERTY(QColor editorToolPressed READ editorToolPressed CONSTANT)
    Q_PROPERTY(QColor editorNotice READ editorNotice CONSTANT)
    Q_PROPERTY(QColor editorBusyDimming READ editorBusyDimming CONSTANT)
    Q_PROPERTY(QColor stripFrameVeil READ stripFrameVeil CONSTANT)
    Q_PROPERTY(QColor stripCaptionBacking READ stripCaptionBacking CONSTANT)
    Q_PROPERTY(QColor pageIndicatorBacking READ pageIndicatorBacking CONSTANT)
    Q_PROPERTY(QColor pageIndicatorBackingActive READ pageIndicatorBackingActive CONSTANT)
    Q_PROPERTY(QColor photoActionBar READ photoActionBar CONSTANT)
    Q_PROPERTY(QColor photoLabelBacking READ photoLabelBacking CONSTANT)
    Q_PROPERTY(QColor photoLabelOutline READ photoLabelOutline CONSTANT)
    Q_PROPERTY(QColor photoDestructive READ photoDestructive CONSTANT)
    Q_PROPERTY(QColor photoCellBorder READ photoCellBorder CONSTANT)
    Q_PROPERTY(QColor barDestructive READ barDestructive CONSTANT)
    Q_PROPERTY(QColor fieldBackground READ fieldBackground CONSTANT)
    Q_PROPERTY(QColor voiceFieldAccent READ voiceFieldAccent CONSTANT)
    Q_PROPERTY(QColor recording READ recording CONSTANT)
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
    /** The translucent white of the project screen's cards over the window background. */
    static QColor cardBackground() { return QColor::fromRgbF(1, 1, 1, 0.6f); }
    /** The faint text that invites feedback. */
    static QColor feedbackText() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.8f); }
    /** The black that photographs, the camera and the annotation editor stand on. */
    static QColor photoBackground() { return QColor(0x00, 0x00, 0x00); }
    /** The dark backdrop behind the full-screen viewer's picture; it fades as the picture is dragged. */
    static QColor scrim() { return QColor::fromRgbF(0.12f, 0.12f, 0.12f, 1); }
    /** A picture's stand-in while there is none, while it loads, or when it cannot be shown. */
    static QColor imagePlaceholder() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f); }
    /** The colour picker's swatch for "no colour", under a cross. */
    static QColor noColorSwatch() { return QColor(0x00, 0x00, 0x00); }
    /** A title on the annotation editor's toolbar while it is pressed. */
    static QColor editorToolPressed() { return QColor(0xA0, 0xC8, 0xFF); }
    /** The backing of the annotation editor's notice. */
    static QColor editorNotice() { return QColor::fromRgbF(0.7f, 0, 0, 0.8f); }
    /** The dimming over the annotation editor while the drawing is handed back. */
    static QColor editorBusyDimming() { return QColor::fromRgbF(0, 0, 0, 0.4f); }
    /** The light veil over the black frame behind a photo strip's picture. */
    static QColor stripFrameVeil() { return QColor::fromRgbF(0.93f, 0.93f, 0.95f, 0.5f); }
    /** The band behind the photo strip's caption. */
    static QColor stripCaptionBacking() { return QColor::fromRgbF(0, 0, 0, 0.5f); }
    /** The backing of the photo strip's page dots. */
    static QColor pageIndicatorBacking() { return QColor::fromRgbF(0, 0, 0, 0.35f); }
    /** The backing of the page dots while pressed, and of the page counter that stands in for them. */
    static QColor pageIndicatorBackingActive() { return QColor::fromRgbF(0, 0, 0, 0.55f); }
    /** The bar of actions along the bottom of an issue's photograph. */
    static QColor photoActionBar() { return QColor::fromRgbF(0, 0, 0, 0.6f); }
    /** The backing of an action's label on that bar: a bright photograph never washes it out. */
    static QColor photoLabelBacking() { return QColor::fromRgbF(0, 0, 0, 0.75f); }
    /** The edge of that backing: where a letterboxed photograph ends under it, it still reads whole. */
    static QColor photoLabelOutline() { return QColor::fromRgbF(1, 1, 1, 0.3f); }
    /** A destructive action on that bar: a light red that reads over any photograph. */
    static QColor photoDestructive() { return QColor(0xFF, 0x6B, 0x6B); }
    /** The hairline around an issue's photograph. */
    static QColor photoCellBorder() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.15f); }
    /** A destructive action on the navigation bar: a light red that still reads on the bar's dark fill. */
    static QColor barDestructive() { return QColor(0xFF, 0x7B, 0x72); }
    /** The box of a voice field's text input. */
    static QColor fieldBackground() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.1f); }
    /** The voice fields' green: their underline and "Voice mode active". */
    static QColor voiceFieldAccent() { return QColor(0x00, 0x80, 0x00); }
    /** The microphone while it records. */
    static QColor recording() { return QColor(0xFF, 0x00, 0x00); }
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
