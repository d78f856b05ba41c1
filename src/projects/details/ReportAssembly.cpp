/*
 * Builds the report record from a project and the app settings. Company details, labels, issue
 * summary and picture size are always filled; the project's own fields and issues only when a
 * project is given. Logo and signature become URLs in the app-images documents folder, and issues
 * with their photographs are copied field by field in the order given. The project date is
 * formatted with DateStyle::complete for the day in the chosen time zone.
 */
#include "projects/details/ReportAssembly.h"

#include "foundation/files/FileUtility.h"
#include "projects/DateStyle.h"

namespace plumbrook {

namespace {

/** A file the settings name inside Documents/appImages; a name that is not a plain file name is none. */
std::optional<QUrl> appImageUrl(const FileUtility &files, const std::optional<QString> &fileName)
{
    // An absent name, or one FileUtility::isPlainFileName rejects, gives no URL instead of a path
    // outside that folder.
    if (!fileName || !FileUtility::isPlainFileName(*fileName))
        return std::nullopt;
    return files.documentUrl(FileUtility::appImagesFolder, *fileName);
}

ReportIssueImage reportImage(const ImageListItemModel &image)
{
    ReportIssueImage record;
    record.id = image.id;
    record.issueId = image.issueId;
    record.location = image.location;
    record.createdAt = image.createdAt;
    return record;
}

ReportIssueModel reportIssue(const IssueListItemModel &issue)
{
    ReportIssueModel record;
    record.title = issue.title;
    record.comment = issue.comment;
    record.assignee = issue.assignee;
    record.thumbImage = issue.thumbImage;
    record.createdAt = issue.createdAt;
    for (const ImageListItemModel &image : issue.images)
        record.images.append(reportImage(image));
    return record;
}

} // namespace

QString issueSummary(qsizetype issueCount, const IdentifierSetting &identifiers)
{
    // Counts 0 and 1 take identifiers.issue, 2 and more identifiers.issues; 3 gives "3", a space,
    // the plural word, a space and identifiers.identified.
    const QString &word = issueCount > 1 ? identifiers.issues : identifiers.issue;
    return QString::number(issueCount) + QLatin1Char(' ') + word + QLatin1Char(' ') + identifiers.identified;
}

ReportDataModel assembleReportData(const std::optional<ProjectListItemModel> &project, const AppSettings &settings,
                                   const FileUtility &files, const QLocale &locale, const QTimeZone &timeZone)
{
    ReportDataModel data;
    // A project without a title gives an empty name.
    data.projectName = project ? project->title.value_or(QString()) : QString();
    data.companyName = settings.companyInfo.companyName;
    data.companyLogo = appImageUrl(files, settings.companyInfo.logoImagePath);
    data.userSignature = appImageUrl(files, settings.companyInfo.signatureImagePath);
    data.auditorName = settings.companyInfo.auditorName;
    data.preparedForLabel = settings.identifiers.preparedForLabel;
    data.assignedToLabel = settings.identifiers.assignedToLabel;
    // Without a project the summary is written for 0 issues.
    data.issueSummary = issueSummary(project ? project->issues.size() : 0, settings.identifiers);
    data.imageSize = settings.report.imageSize;
    // Without a project the project-specific fields keep their default values.
    if (!project)
        return data;

    data.projectDescription = project->description;
    // A missing or invalid date leaves projectDate unset.
    if (project->projectDate && project->projectDate->isValid())
        data.projectDate = DateStyle::complete(project->projectDate->toTimeZone(timeZone).date(), locale);
    data.location = project->location;
    data.clientName = project->client;
    // Issues keep the order they have in the project, which is the order on screen.
    for (const IssueListItemModel &issue : project->issues)
        data.issues.append(reportIssue(issue));
    return data;
}

} // namespace plumbrook
