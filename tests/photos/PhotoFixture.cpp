/*
 * Writes test images and text files into a folder owned by the fixture and builds file URLs and
 * image records that point at them. Each writer returns an empty URL when the file cannot be
 * written, so callers can check the result.
 */
#include "PhotoFixture.h"

#include "TestImages.h"
#include "foundation/records/ImageListItemModel.h"

#include <QFile>
#include <QUrlQuery>

namespace plumbrook::test {

PhotoFixture::PhotoFixture(QObject *parent)
    : QObject(parent)
{
}

QUrl PhotoFixture::writeSolid(const QString &name, const QColor &color, int width, int height)
{
    const QString path = m_dir.filePath(name);
    // Returns an empty URL if writeSolidImage reports failure.
    return writeSolidImage(path, color, width, height) ? QUrl::fromLocalFile(path) : QUrl();
}

QUrl PhotoFixture::writeBytes(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The text is written as UTF-8 bytes, which lets a test give a file picture-like content that
    // does not decode.
    file.write(text.toUtf8());
    return QUrl::fromLocalFile(path);
}

QUrl PhotoFixture::writePhoto(const QString &name, int width, int height)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(photographJpeg(width, height));
    return QUrl::fromLocalFile(path);
}

QUrl PhotoFixture::fileUrl(const QString &name) const
{
    return QUrl::fromLocalFile(m_dir.filePath(name));
}

QUrl PhotoFixture::withVersion(const QUrl &url, const QString &version) const
{
    QUrl versioned = url;
    // setQuery replaces any existing query, so the result carries only "v", e.g. "A.jpeg?v=2".
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), version);
    versioned.setQuery(query);
    return versioned;
}

QVariant PhotoFixture::record(const QString &id, const QUrl &location, const QUrl &thumbLocation,
                              const QString &issueTitle) const
{
    // An empty argument leaves its optional field unset instead of storing an empty value.
    ImageListItemModel r;
    r.id = id;
    if (!location.isEmpty())
        r.location = location;
    if (!thumbLocation.isEmpty())
        r.thumbLocation = thumbLocation;
    if (!issueTitle.isEmpty())
        r.issueTitle = issueTitle;
    return QVariant::fromValue(r);
}

} // namespace plumbrook::test
