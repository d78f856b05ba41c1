#pragma once

#include <QString>

namespace plumbrook::report {

/** Prepared report pictures are "webview_<name>.jpeg" in the private temporary folder. */
inline constexpr QLatin1String pictureFilePrefix("webview_");
inline constexpr QLatin1String pictureFileExtension("jpeg");

/**
 * The report's file name: the project name followed by " Report.pdf", made safe to join into a
 * folder: path separators and control characters become spaces, ".." is dropped, leading dots
 * and outer blanks are trimmed and the name is kept under the file system's limit. A name that
 * leaves nothing is "Report.pdf".
 */
QString reportPdfFileName(const QString &projectName);

/**
 * Deletes the prepared pictures ("webview_*.jpeg") directly in `folder`; subfolders and other
 * files are left alone. Returns how many were deleted.
 */
int clearTemporaryImages(const QString &folder);

} // namespace plumbrook::report
