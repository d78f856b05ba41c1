#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace plumbrook {

/** How a toast enters and what it looks like, for QML (ToastStyle.BannerPop, ToastStyle.Complete, …). */
namespace ToastStyle {
Q_NAMESPACE
QML_ELEMENT

enum class DisplayMode {
    BannerSlide,
    BannerPop,
    Alert,
    Hud,
};
Q_ENUM_NS(DisplayMode)

enum class Kind {
    Complete,
    Error,
    SystemImage,
    Image,
    Loading,
    Regular,
};
Q_ENUM_NS(Kind)
} // namespace ToastStyle

/**
 * A toast to show: its message, display mode and kind. The kinds complete and error carry a
 * colour; system image and image carry a name and a colour. Equal records are the same toast,
 * which is how a toast overlay tells a new toast from one it already shows.
 */
struct AlertToastData
{
    Q_GADGET
    QML_VALUE_TYPE(alertToastData)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString subTitle MEMBER subTitle)
    Q_PROPERTY(plumbrook::ToastStyle::DisplayMode displayeMode MEMBER displayeMode)
    Q_PROPERTY(plumbrook::ToastStyle::Kind type MEMBER type)
    Q_PROPERTY(QString imageName MEMBER imageName)
    Q_PROPERTY(QColor color MEMBER color)

public:
    QString message;
    /** A line under the message, saying more (why something failed); usually empty. */
    QString subTitle;
    ToastStyle::DisplayMode displayeMode = ToastStyle::DisplayMode::BannerSlide;
    ToastStyle::Kind type = ToastStyle::Kind::Regular;
    /** The symbol or image name of the system image and image kinds. */
    QString imageName;
    /** The tint of the complete, error, system image and image kinds. */
    QColor color;

    /** The standard tints the system's toasts use. */
    static QColor standardGreen() { return QColor(0x34, 0xC7, 0x59); }
    static QColor standardRed() { return QColor(0xFF, 0x3B, 0x30); }
    static QColor standardOrange() { return QColor(0xFF, 0x95, 0x00); }

    /** A banner with pop entrance of kind regular: what view models present. */
    static AlertToastData regular(const QString &message);
    static AlertToastData complete(const QString &message, const QColor &color = standardGreen());
    static AlertToastData error(const QString &message, const QColor &color = standardRed());
    static AlertToastData systemImage(const QString &message, const QString &symbol, const QColor &color);

    friend bool operator==(const AlertToastData &, const AlertToastData &) = default;
};

} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::AlertToastData)
