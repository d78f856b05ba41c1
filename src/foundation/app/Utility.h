#pragma once

#include <QObject>
#include <QUrl>
#include <QtQmlIntegration>

namespace plumbrook {

/** Small app-wide actions: Utility.sendFeedback() in QML. */
class Utility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString feedbackAddress READ feedbackAddressText CONSTANT)
    /** What to tell the user when sendFeedback() found no mail app, above the address. */
    Q_PROPERTY(QString noMailAppMessage READ noMailAppMessage CONSTANT)

public:
    using QObject::QObject;

    /** Where feedback mail goes. */
    static constexpr const char *feedbackAddress = "feedback@plumbrook.example";

    static QString feedbackAddressText() { return QLatin1String(feedbackAddress); }
    static QString noMailAppMessage()
    {
        return QStringLiteral("No mail app is set up on this computer. Write to us at:");
    }

    /**
     * Opens a feedback mail to the feedback address; false when the desktop has no mail app to
     * open it with (the caller then shows the address).
     */
    Q_INVOKABLE static bool sendFeedback();

    /** mailto:<address>?subject=Plumbrook%20feedback%20-%20<version>%20&body= */
    static QUrl feedbackLink(const QString &version);
};

} // namespace plumbrook
