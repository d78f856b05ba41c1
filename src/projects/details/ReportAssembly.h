#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/settings/AppSettings.h"
#include "report/record/ReportDataModel.h"

#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace plumbrook {

class FileUtility;

/**
 * The report record of a project as it stands on screen (issues in their displayed order), with
 * the company details, report words and picture size of `settings`. The logo and signature are
 * files in `files`' Documents/appImages; the project date is written in `locale`'s long date form, in
 * `timeZone`. Pure: touches neither the store nor the files.
 */
ReportDataModel assembleReportData(const std::optional<ProjectListItemModel> &project, const AppSettings &settings,
                                   const FileUtility &files, const QLocale &locale = QLocale(),
                                   const QTimeZone &timeZone = QTimeZone::systemTimeZone());

/** "<n> <word> <identified>": the singular word for 0 and 1, the plural from 2. */
QString issueSummary(qsizetype issueCount, const IdentifierSetting &identifiers);

} // namespace plumbrook
