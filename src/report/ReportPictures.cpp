#include "report/ReportPictures.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "photos/AnnotatedRendering.h"
#include "platform/files/WholeFile.h"
#include "report/ReportFiles.h"
#include "report/record/ReportLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <limits>
#include <vector>

namespace plumbrook::report {

namespace {

int maxDimensionOf(qint64 imageSize)
{
    if (imageSize <= 0)
        return 0; // no limit: resized() leaves the image as it is
    return int(std::min<qint64>(imageSize, std::numeric_limits<int>::max()));
}

/**
 * The JPEG quality of the prepared pictures. Drawn at two pixels a point or more, a picture at
 * the highest quality (1.0) has four times the bytes it had at a pixel a point, and the report,
 * printed and saved, grows as much and takes over half as long again; at 0.92 it looks the same
 * and stays near its former size.
 */
constexpr double pictureQuality = 0.92;

/** `points` in pixels at `scale`; none for no limit (0) or a size too large to be one. */
std::optional<int> pixelsOf(int points, double scale)
{
    const double pixels = std::ceil(double(points) * scale);
    if (points <= 0 || !std::isfinite(pixels) || pixels > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(pixels);
}

/** The photograph's id as a file name part, or a fresh UUID when it has none fit for a name. */
QString pictureName(const std::optional<QString> &id)
{
    if (id && FileUtility::isPlainFileName(*id) && !id->contains(QChar(0)))
        return *id;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString photoPathFor(const QUrl &location, const PictureFolders &folders)
{
    const QString fileName = location.fileName(QUrl::FullyDecoded);
    if (!FileUtility::isPlainFileName(fileName))
        return {};
    return folders.documents + QLatin1Char('/') + QLatin1String(FileUtility::imagesFolder) + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> readDrawing(const QString &photoPath, const PictureFolders &folders)
{
    const QString base = FileUtility::baseName(QFileInfo(photoPath).fileName());
    QFile file(folders.documents + QLatin1Char('/') + QLatin1String(FileUtility::annotationsFolder) + QLatin1Char('/')
               + base + QLatin1String(FileUtility::annotationExtension));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

AnnotationRenderer defaultAnnotationRenderer()
{
    return [](const QString &photoPath, const QByteArray &drawingJson, int dimension) {
        return annotatedPhotograph(photoPath, drawingJson, dimension);
    };
}

PictureFolders PictureFolders::of(const FileUtility &files)
{
    return {files.userDocumentDirectory(), files.temporaryDirectory()};
}

std::optional<QUrl> saveReportImage(const QImage &image, const QString &name, qint64 imageSize,
                                    const PictureFolders &folders, double scale)
{
    if (image.isNull() || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    // Fitted in points, then drawn at the scale: the page lays it out by its points.
    QSizeF points = image.deviceIndependentSize();
    if (const int limit = maxDimensionOf(imageSize); limit > 0 && (points.width() > limit || points.height() > limit))
        points.scale(limit, limit, Qt::KeepAspectRatio);
    QSizeF drawn = points * scale;
    if (drawn.width() > image.width() || drawn.height() > image.height()) {
        // Enlarged only as far as a page shows it (720 points at most) at the scale: beyond, as a
        // large photograph with no size limit would be, it adds bytes and no detail.
        QSizeF shown = points;
        if (shown.width() > annotatedImageDimension || shown.height() > annotatedImageDimension)
            shown.scale(annotatedImageDimension, annotatedImageDimension, Qt::KeepAspectRatio);
        drawn = shown.width() * scale > image.width() ? shown * scale : QSizeF(image.size());
    }
    const QSize pixels(std::max(1, int(std::lround(drawn.width()))), std::max(1, int(std::lround(drawn.height()))));
    QImage picture = image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(1.0);
    const QByteArray jpeg = images::encodeJpeg(picture, pictureQuality);
    if (jpeg.isEmpty())
        return std::nullopt;
    const QString path = folders.temporary + QLatin1Char('/') + pictureFilePrefix + name + QLatin1Char('.')
        + pictureFileExtension;
    QString error;
    // Deleted once the report screen is left: written safe from links, but not synced.
    if (!writeScratchFile(path, jpeg, &error)) {
        qCWarning(lcReport).noquote() << QStringLiteral("Failed to generate annotated image: ") + error;
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> processReportImage(const ReportIssueImage &image, qint64 imageSize, const PictureFolders &folders,
                                       const AnnotationRenderer &annotate, double scale)
{
    if (!image.location)
        return std::nullopt;
    const QString name = pictureName(image.id);
    const QString photoPath = photoPathFor(*image.location, folders);
    if (photoPath.isEmpty())
        return image.location;

    if (const std::optional<QByteArray> drawing = readDrawing(photoPath, folders); drawing && annotate) {
        // Drawn straight at the size the report shows it (720 points at most), at the scale.
        const int points = maxDimensionOf(imageSize) > 0 ? std::min(annotatedImageDimension, maxDimensionOf(imageSize))
                                                         : annotatedImageDimension;
        const int dimension = pixelsOf(points, scale).value_or(annotatedImageDimension);
        if (std::optional<QImage> annotated = annotate(photoPath, *drawing, dimension); annotated && !annotated->isNull()) {
            annotated->setDevicePixelRatio(double(std::max(annotated->width(), annotated->height())) / points);
            if (std::optional<QUrl> written = saveReportImage(*annotated, name, imageSize, folders, scale))
                return written;
            return image.location;
        }
    }

    // Decoded straight at the picture's pixels: the decoder shrinks large JPEGs on load. A
    // photograph larger than that keeps its proportions, so the points it is fitted to are the same.
    const QImage photo = images::decodeImage(photoPath, pixelsOf(maxDimensionOf(imageSize), scale));
    if (photo.isNull())
        return image.location;
    return saveReportImage(photo, name, imageSize, folders, scale);
}

std::optional<QUrl> resizeAndSaveReportImage(const std::optional<QUrl> &url, qint64 imageSize, const QString &name,
                                             const PictureFolders &folders, double scale)
{
    if (!url)
        return std::nullopt;
    if (!url->isLocalFile())
        return url;
    const int points = maxDimensionOf(imageSize) > 0 ? std::min(logoMaxDimension, maxDimensionOf(imageSize)) : logoMaxDimension;
    const QImage image = images::decodeImage(url->toLocalFile(), pixelsOf(points, scale));
    if (image.isNull())
        return url;
    return saveReportImage(image, name, points, folders, scale);
}

std::optional<ReportDataModel> prepareReportData(const ReportDataModel &data, const PictureFolders &folders,
                                                 const AnnotationRenderer &annotate, const PictureProgress &progress,
                                                 const std::atomic<bool> &cancelled, QThreadPool *pool, double scale)
{
    struct Job
    {
        int issue = -1; // -1: the logo or the signature
        int image = -1;
        bool isSignature = false;
        std::optional<QUrl> result;
        bool done = false;
    };

    std::vector<Job> jobs;
    for (int i = 0; i < data.issues.size(); ++i) {
        for (int j = 0; j < data.issues[i].images.size(); ++j)
            jobs.push_back({i, j, false, std::nullopt, false});
    }
    const int total = int(jobs.size());
    jobs.push_back({-1, -1, true, std::nullopt, false});
    jobs.push_back({-1, -1, false, std::nullopt, false});

    std::atomic<int> finished = 0;
    auto work = [&](Job &job) {
        if (cancelled.load())
            return;
        if (job.issue >= 0) {
            job.result = processReportImage(data.issues[job.issue].images[job.image], data.imageSize, folders, annotate, scale);
            job.done = true;
            const int count = finished.fetch_add(1) + 1;
            if (progress)
                progress(count, total);
        } else if (job.isSignature) {
            job.result = resizeAndSaveReportImage(data.userSignature, data.imageSize, QStringLiteral("signature"), folders, scale);
            job.done = true;
        } else {
            job.result = resizeAndSaveReportImage(data.companyLogo, data.imageSize, QStringLiteral("companyLogo"), folders, scale);
            job.done = true;
        }
    };
    QtConcurrent::blockingMap(pool ? pool : QThreadPool::globalInstance(), jobs, work);

    if (cancelled.load()) {
        // Nothing will show these pictures: remove the ones this run wrote.
        for (const Job &job : jobs) {
            if (job.done && job.result && job.result->isLocalFile()
                && QFileInfo(job.result->toLocalFile()).fileName().startsWith(pictureFilePrefix)
                && QDir::cleanPath(QFileInfo(job.result->toLocalFile()).absolutePath()) == QDir::cleanPath(folders.temporary))
                QFile::remove(job.result->toLocalFile());
        }
        return std::nullopt;
    }

    ReportDataModel prepared = data;
    prepared.pictureScale = scale;
    for (const Job &job : jobs) {
        if (job.issue >= 0)
            prepared.issues[job.issue].images[job.image].location = job.result;
        else if (job.isSignature)
            prepared.userSignature = job.result;
        else
            prepared.companyLogo = job.result;
    }
    return prepared;
}

namespace {

/** Whether `url` is a picture prepared in `temporary` (webview_….jpeg directly inside it). */
bool isPreparedPicture(const std::optional<QUrl> &url, const QString &temporary)
{
    if (!url || !url->isLocalFile())
        return false;
    const QFileInfo info(url->toLocalFile());
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(temporary) && info.fileName().startsWith(pictureFilePrefix)
        && info.suffix() == pictureFileExtension;
}

} // namespace

QStringList preparedPictureFiles(const ReportDataModel &data, const QString &temporary)
{
    QStringList files;
    auto add = [&](const std::optional<QUrl> &url) {
        if (isPreparedPicture(url, temporary))
            files.append(QFileInfo(url->toLocalFile()).absoluteFilePath());
    };
    for (const ReportIssueModel &issue : data.issues) {
        for (const ReportIssueImage &image : issue.images)
            add(image.location);
    }
    add(data.companyLogo);
    add(data.userSignature);
    return files;
}

MissingPictures dropUnpreparedPictures(ReportDataModel &prepared, const QString &temporary)
{
    MissingPictures missing;
    for (int i = 0; i < prepared.issues.size(); ++i) {
        bool lost = false;
        for (ReportIssueImage &image : prepared.issues[i].images) {
            if (!isPreparedPicture(image.location, temporary)) {
                image.location.reset();
                lost = true;
            }
        }
        if (lost)
            missing.issues.append(i);
    }
    const auto drop = [&](std::optional<QUrl> &picture) {
        if (!picture || isPreparedPicture(picture, temporary))
            return false;
        qCWarning(lcReport) << "Left out of the report, as it could not be read:" << picture->toString(QUrl::RemoveQuery);
        picture.reset();
        return true;
    };
    missing.companyLogo = drop(prepared.companyLogo);
    missing.userSignature = drop(prepared.userSignature);
    return missing;
}

} // namespace plumbrook::report
