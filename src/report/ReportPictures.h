#pragma once

#include "report/record/ReportDataModel.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

class QThreadPool;

namespace plumbrook {
class FileUtility;
}

namespace plumbrook::report {

/**
 * Paints a photograph's drawing over it as the report shows it: the photograph at `photoPath`
 * normalised for annotation to `dimension` pixels on its longer side, with the drawing
 * `drawingJson` painted on. None when the photograph does not load or the drawing cannot be
 * read; the plain photograph is used then.
 */
using AnnotationRenderer =
    std::function<std::optional<QImage>(const QString &photoPath, const QByteArray &drawingJson, int dimension)>;

/** The renderer the app uses. */
AnnotationRenderer defaultAnnotationRenderer();

/** Where the pictures are read (Documents) and written (the private temporary folder). */
struct PictureFolders
{
    QString documents;
    QString temporary;

    /** Documents and the temporary folder of `files`. */
    static PictureFolders of(const FileUtility &files);
};

/** Called from any thread with the number of photographs finished so far and their total. */
using PictureProgress = std::function<void(int finished, int total)>;

/** Longest side of the logo and the signature before they are fitted to the picture size. */
inline constexpr int logoMaxDimension = 300;

/**
 * Writes `image`, fitted within `imageSize` points, as JPEG of quality 0.92 to
 * <temporary>/webview_<name>.jpeg, `scale` pixels a point: a picture of fewer pixels is enlarged,
 * so that every prepared picture prints at its size in points. The image's size in points is its
 * device-independent size (a pixel a point at a device pixel ratio of 1). The file URL, or none
 * when encoding or writing failed.
 */
std::optional<QUrl> saveReportImage(const QImage &image, const QString &name, qint64 imageSize,
                                    const PictureFolders &folders, double scale);

/**
 * One photograph prepared for the report at `scale` pixels a point: annotated when it has a
 * readable drawing, fitted within `imageSize` points. What its `location` becomes: the written
 * file, the old location when the photograph does not load (or an annotated one cannot be
 * saved), none when a plain one cannot.
 */
std::optional<QUrl> processReportImage(const ReportIssueImage &image, qint64 imageSize, const PictureFolders &folders,
                                       const AnnotationRenderer &annotate, double scale);

/** The logo or signature at `url` prepared as webview_<name>.jpeg; the old URL when it does not load. */
std::optional<QUrl> resizeAndSaveReportImage(const std::optional<QUrl> &url, qint64 imageSize, const QString &name,
                                             const PictureFolders &folders, double scale);

/**
 * The record with every photograph, the logo and the signature replaced by copies prepared at
 * `scale` pixels a point (its pictureScale). The pictures are prepared in parallel on `pool`;
 * the calling thread waits (never call it on the UI thread). When `cancelled` is set, the
 * pictures not yet started are skipped and the result is none.
 */
std::optional<ReportDataModel> prepareReportData(const ReportDataModel &data, const PictureFolders &folders,
                                                 const AnnotationRenderer &annotate, const PictureProgress &progress,
                                                 const std::atomic<bool> &cancelled, QThreadPool *pool, double scale);

/** The file names a prepared record refers to in `temporary` (its pictures). */
QStringList preparedPictureFiles(const ReportDataModel &data, const QString &temporary);

/** What a prepared record lost: the issues (places, 0-based) that lost a photograph, the logo, the signature. */
struct MissingPictures
{
    QList<int> issues;
    bool companyLogo = false;
    bool userSignature = false;

    bool isEmpty() const { return issues.isEmpty() && !companyLogo && !userSignature; }
};

/**
 * Takes out of a prepared record every picture that was not prepared in `temporary` (a
 * photograph, the logo or the signature whose file is missing or could not be read): the page
 * may read nothing else, and a picture it is refused can keep it from printing. Returns what
 * was taken out, for the user to be told.
 */
MissingPictures dropUnpreparedPictures(ReportDataModel &prepared, const QString &temporary);

} // namespace plumbrook::report
