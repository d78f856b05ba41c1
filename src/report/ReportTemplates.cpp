/*
 * Finds the report templates' folder and lists the templates in it. The environment variable wins,
 * then the installed share folder beside the executable, then the source folder fixed at build
 * time.
 */
#include "report/ReportTemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace plumbrook {

QString reportResourceFolder()
{
    // PLUMBROOK_REPORT_RESOURCES lets tests point at fixture templates.
    const QString fromEnvironment = qEnvironmentVariable("PLUMBROOK_REPORT_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // applicationDirPath needs a running application object, so without one the installed folder
    // is not tried.
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plumbrook/report"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral(PLUMBROOK_SOURCE_REPORT_DIR);
}

QStringList reportTemplateBaseNames()
{
    const QDir folder(reportResourceFolder());
    QStringList names;
    // Matching is case-sensitive and unsorted, and completeBaseName keeps inner dots: "a.b.html"
    // is listed as "a.b".
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::CaseSensitive, QDir::Unsorted);
    for (const QFileInfo &file : files)
        names.append(file.completeBaseName());
    return names;
}

} // namespace plumbrook
