#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace plumbrook::report {

/** The footer of the page with zero-based index `pageIndex`: "Page <index>", none on the first page. */
std::optional<QString> footerText(int pageIndex);

/** Width in points of `text` (Latin-1) in Helvetica at `fontSize`, from the font's standard metrics. */
double helveticaTextWidth(const QByteArray &text, double fontSize);

/**
 * The PDF with the footer stamped on every page after the first, as vector text in the standard
 * Helvetica font at 12 points, black, its right edge 32 points from the page's right edge and
 * its bottom 20 points above the page's bottom. None when the data is not a PDF.
 */
std::optional<QByteArray> stampPageFooters(const QByteArray &pdf);

} // namespace plumbrook::report
