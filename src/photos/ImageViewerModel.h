#pragma once

#include "foundation/records/ImageListItemModel.h"

#include <QObject>
#include <QPointF>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration>

namespace plumbrook {

class FileUtility;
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
    /** Whether the source is drawn by the app, as large as the viewer asks for (an annotated photograph). */
    Q_PROPERTY(bool drawn READ isDrawn NOTIFY imageURLChanged)

public:
    using QObject::QObject;

    static inline const QUrl placeholderUrl{QStringLiteral("qrc:/Plumbrook/Photos/placeholder/150.png")};

    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &url);
    QUrl source() const { return sourceFor(m_imageURL); }
    bool isDrawn() const;

    /**
     * Empty for an empty string; the file for a file URL, and the app's own drawing of an
     * annotated photograph ("image://annotated/…"); the placeholder for anything else.
     */
    static QUrl sourceFor(const QString &imageURL);

    /**
     * The longer side, in pixels, a drawn picture is made at to be sharp on a screen of `width`
     * by `height` points at `devicePixelRatio`: the screen's longer side in pixels, and no less
     * than an annotated image drawn at the least picture scale (so that zooming in stays sharp on
     * a small screen).
     */
    static int pictureDimension(qreal width, qreal height, qreal devicePixelRatio);
    /** The same in points, as an image's source size is given (Qt asks for it times the ratio). */
    Q_INVOKABLE static qreal pictureSourceDimension(qreal width, qreal height, qreal devicePixelRatio);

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
 * "OnThumbnailUpdated", and the URL string it stands for (the annotated thumbnail, else the
 * photograph). What it shows of an annotated photograph is not that 720-pixel thumbnail but the
 * photograph and its drawing drawn anew at the screen's size (pictureURL).
 */
class FullScreenImageViewerModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariant imageModel READ imageModelVariant WRITE setImageModel NOTIFY imageModelChanged)
    Q_PROPERTY(QString imageURL READ imageURL NOTIFY imageModelChanged)
    Q_PROPERTY(QString pictureURL READ pictureURL NOTIFY imageModelChanged)

public:
    explicit FullScreenImageViewerModel(QObject *parent = nullptr);
    FullScreenImageViewerModel(NotificationCenter &center, const FileUtility &files, QObject *parent = nullptr);

    QVariant imageModelVariant() const { return QVariant::fromValue(m_imageModel); }
    const ImageListItemModel &imageModel() const { return m_imageModel; }
    void setImageModel(const QVariant &record);
    void setImageModel(const ImageListItemModel &record);
    QString imageURL() const;
    /**
     * What the viewer loads: for a photograph with an annotated thumbnail, its annotated picture
     * drawn at the size the viewer asks for (changing with the thumbnail's "v"); else imageURL().
     */
    QString pictureURL() const;

    void classBegin() override;
    void componentComplete() override {}

    /** "Draw": logs the event; the view pushes the editor. */
    Q_INVOKABLE void logDrawTapped();

Q_SIGNALS:
    void imageModelChanged();

private:
    void thumbnailUpdated(const ImageListItemModel &received);

    const FileUtility &m_files;
    ImageListItemModel m_imageModel;
};

} // namespace plumbrook
