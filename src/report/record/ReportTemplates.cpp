#include "report/record/ReportTemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace plumbrook {

QString reportResourceFolder()
{
    // PLUMBROOK_REPORT_RESOURCES lets tests and benchmarks point at other templates.
    const QString fromEnvironment = qEnvironmentVariable("PLUMBROOK_REPORT_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // Beside the app, as installed (and as the build tree lays it out): never the source tree.
    if (!QCoreApplication::instance())
        return QString();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plumbrook/report"));
}

QString reportTemplatePath(const QString &templateName)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plainName.match(templateName).hasMatch())
        return {};
    const QString path = QDir(reportResourceFolder()).filePath(templateName + QLatin1String(".html"));
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() ? info.absoluteFilePath() : QString();
}

QStringList reportTemplateBaseNames()
{
    const QDir folder(reportResourceFolder());
    QStringList names;
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.html")}, QDir::Files | QDir::CaseSensitive, QDir::Unsorted);
    for (const QFileInfo &file : files)
        names.append(file.completeBaseName());
    return names;
}

} // namespace plumbrook
