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

public:
    using QObject::QObject;

    /** Where feedback mail goes. */
    static constexpr const char *feedbackAddress = "feedback@plumbrook.example";

    static QString feedbackAddressText() { return QLatin1String(feedbackAddress); }

    /** Opens a feedback mail to the feedback address; nothing happens when it cannot be opened. */
    Q_INVOKABLE static void sendFeedback();

    /** mailto:<address>?subject=Plumbrook%20feedback%20-%20<version>%20&body= */
    static QUrl feedbackLink(const QString &version);
};

} // namespace plumbrook
