/*
 * Builds a mailto link to the feedback address, with the app version in the subject and an empty
 * body, and opens it with the desktop's handler. It reports false when the link is invalid or
 * nothing opened it.
 */
#include "foundation/app/Utility.h"

#include "foundation/Logging.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace plumbrook {

QUrl Utility::feedbackLink(const QString &version)
{
    // The subject ends in a space, which percent-encoding turns into a trailing %20.
    const QString subject = QStringLiteral("Plumbrook feedback - ") + version + QLatin1Char(' ');
    const QString link = QStringLiteral("mailto:") + QLatin1String(feedbackAddress) + QStringLiteral("?subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=");
    // In StrictMode a malformed link is invalid, and sendFeedback then returns false.
    return QUrl(link, QUrl::StrictMode);
}

bool Utility::sendFeedback()
{
    const QUrl link = feedbackLink(QCoreApplication::applicationVersion());
    if (!link.isValid())
        return false;
    if (!QDesktopServices::openUrl(link)) {
        qCInfo(lcApp) << "No mail client to open" << link;
        return false;
    }
    return true;
}

} // namespace plumbrook
