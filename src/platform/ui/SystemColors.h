#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** The platform's system colours for our stand-in controls, in one place: `SystemColors.label` in QML. */
class SystemColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor label READ label CONSTANT)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel CONSTANT)
    Q_PROPERTY(QColor symbol READ symbol CONSTANT)
    Q_PROPERTY(QColor systemGray READ systemGray CONSTANT)
    Q_PROPERTY(QColor systemRed READ systemRed CONSTANT)
    Q_PROPERTY(QColor barBackground READ barBackground CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor rowSeparator READ rowSeparator CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor grayFill READ grayFill CONSTANT)
    Q_PROPERTY(QColor systemBackground READ systemBackground CONSTANT)
    Q_PROPERTY(QColor lightLabel READ lightLabel CONSTANT)
    Q_PROPERTY(QColor systemBlue READ systemBlue CONSTANT)
    Q_PROPERTY(QColor systemBluePressed READ systemBluePressed CONSTANT)
    Q_PROPERTY(QColor hudBackground READ hudBackground CONSTANT)
    Q_PROPERTY(QColor sheetDimming READ sheetDimming CONSTANT)
    Q_PROPERTY(QColor segmentBorder READ segmentBorder CONSTANT)

public:
    using QObject::QObject;

    /** Primary text on light backgrounds. */
    static QColor label() { return QColor(0x1C, 0x1C, 0x1E); }
    /**
     * Secondary text (captions, dates, counts) and a symbol beside primary text when its owner
     * gives no tint: the system's secondary label colour, opaque, so it keeps well over 4.5:1
     * on the screens' light backgrounds.
     */
    static QColor secondaryLabel() { return QColor(0x3C, 0x3C, 0x43); }
    /** A system symbol's colour when none is set. */
    static QColor symbol() { return QColor(0x1C, 0x1B, 0x1F); }
    /** Inactive marks and placeholders: unselected circles, the search glass, an unset date. */
    static QColor systemGray() { return QColor(0x8E, 0x8E, 0x93); }
    /** Destructive actions. */
    static QColor systemRed() { return QColor(0xFF, 0x3B, 0x30); }
    /** A navigation bar's background. */
    static QColor barBackground() { return QColor(0xF9, 0xF9, 0xF9); }
    /** The hairline under a navigation bar. */
    static QColor separator() { return QColor::fromRgbF(0, 0, 0, 0.15f); }
    /** The line between the rows of a list. */
    static QColor rowSeparator() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f); }
    /** The outline of a raised surface: a toast, a popup, a lifted row. */
    static QColor border() { return QColor::fromRgbF(0, 0, 0, 0.12f); }
    /** The fill of a search field. */
    static QColor fill() { return QColor::fromRgbF(0.46f, 0.46f, 0.5f, 0.12f); }
    /** The faint fill behind a form's grouped control. */
    static QColor grayFill() { return QColor::fromRgbF(0.56f, 0.56f, 0.58f, 0.1f); }
    /** A plain light surface: a sheet, a popup, a toast, a chosen segment, a lifted row: white. */
    static QColor systemBackground() { return QColor(0xFF, 0xFF, 0xFF); }
    /** Text and symbols on dark, filled or tinted surfaces: over photographs, on dark cards, on a highlighted button. */
    static QColor lightLabel() { return QColor(0xFF, 0xFF, 0xFF); }
    /** A plain button's text in a popover. */
    static QColor systemBlue() { return QColor(0x00, 0x7A, 0xFF); }
    /** A plain button's text in a popover while it is pressed. */
    static QColor systemBluePressed() { return QColor(0x7F, 0xB5, 0xFF); }
    /** The dark card that shows progress over a page. */
    static QColor hudBackground() { return QColor::fromRgbF(0.11f, 0.11f, 0.12f, 0.9f); }
    /** The dimming over a page under a modal sheet. */
    static QColor sheetDimming() { return QColor::fromRgbF(0, 0, 0, 0.2f); }
    /** The faint outline of a segmented control's chosen segment. */
    static QColor segmentBorder() { return QColor::fromRgbF(0, 0, 0, 0.04f); }
};

} // namespace plumbrook
