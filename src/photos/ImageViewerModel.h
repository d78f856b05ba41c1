#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QObject>
#include <QPointF>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration>

namespace plumbrook {

class NotificationCenter;

/**
 * The zoomable viewer's decisions: which picture a URL string shows and how a released drag
 * springs back. Local files are shown as they are; anything that is not a file URL shows the
 * bundled placeholder picture, so no request ever leaves the device.
 */
class ImageViewerRemoteModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imageURL READ imageURL WRITE setImageURL NOTIFY imageURLChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY imageURLChanged)

public:
    using QObject::QObject;

    static inline const QUrl placeholderUrl{QStringLiteral("qrc:/Plumbrook/Photos/placeholder/150.png")};

    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &url);
    QUrl source() const { return sourceFor(m_imageURL); }

    /** Empty for an empty string; the file for a file URL; the placeholder for anything else. */
    static QUrl sourceFor(const QString &imageURL);

    /**
     * Whether a drag released at `offset`, predicted to come to rest at `predicted`, is a fling
     * (springs back without bounce): a long drag, or one predicted to go three times further.
     */
    Q_INVOKABLE static bool isFling(QPointF offset, QPointF predicted);

Q_SIGNALS:
    void imageURLChanged();

private:
    QString m_imageURL;
};

/**
 * The full-screen viewer's state: the shown photograph's record, whose thumbnail follows
 * "OnThumbnailUpdated", and the URL string it shows (the annotated thumbnail, else the photograph).
 */
class FullScreenImageViewerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant imageModel READ imageModelVariant WRITE setImageModel NOTIFY imageModelChanged)
    Q_PROPERTY(QString imageURL READ imageURL NOTIFY imageModelChanged)

public:
    explicit FullScreenImageViewerModel(QObject *parent = nullptr);
    FullScreenImageViewerModel(NotificationCenter &center, QObject *parent = nullptr);

    QVariant imageModelVariant() const { return QVariant::fromValue(m_imageModel); }
    const ImageListItemModel &imageModel() const { return m_imageModel; }
    void setImageModel(const QVariant &record);
    void setImageModel(const ImageListItemModel &record);
    QString imageURL() const;

    /** "Draw": logs the event; the view pushes the editor. */
    Q_INVOKABLE void logDrawTapped();

Q_SIGNALS:
    void imageModelChanged();

private:
    void thumbnailUpdated(const ImageListItemModel &received);

    ImageListItemModel m_imageModel;
};

} // namespace plumbrook
