#pragma once

#include <QColor>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

namespace plumbrook::test {

/** Files and records for the QML tests and the test scene. */
class PhotoFixture : public QObject
{
    Q_OBJECT

public:
    explicit PhotoFixture(QObject *parent = nullptr);

    /** Writes (or rewrites) a solid image in the fixture's folder; returns its file URL. */
    Q_INVOKABLE QUrl writeSolid(const QString &name, const QColor &color, int width, int height);
    /** Writes a photograph-like JPEG; returns its file URL. */
    Q_INVOKABLE QUrl writePhoto(const QString &name, int width, int height);
    /** Writes `text` as the whole file (a picture file that does not decode); returns its file URL. */
    Q_INVOKABLE QUrl writeBytes(const QString &name, const QString &text);
    Q_INVOKABLE QUrl fileUrl(const QString &name) const;
    /** The URL with the query item "v" set to `version`. */
    Q_INVOKABLE QUrl withVersion(const QUrl &url, const QString &version) const;
    /** A photograph record (an imageListItemModel); empty URLs and title are absent. */
    Q_INVOKABLE QVariant record(const QString &id, const QUrl &location, const QUrl &thumbLocation,
                                const QString &issueTitle) const;

private:
    QTemporaryDir m_dir;
};

} // namespace plumbrook::test
