#pragma once

#include "photos/PickedImages.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace plumbrook {

/** One file to decode; camera shots are temporary files removed once read. */
struct PickedFile
{
    QString path;
    bool removeAfterRead = false;
};

/**
 * Decodes one picked file with its EXIF orientation applied (images::decodeImage). With
 * maxPixelSize > 0 a larger picture is shrunk while decoding so that its longer side is
 * maxPixelSize. Returns a null image, and warns, when the file cannot be decoded; `damaged` tells
 * (with a warning) a picture read from a file cut short. Any thread.
 */
QImage decodePickedImage(const QString &path, int maxPixelSize = 0, QString *error = nullptr, bool *damaged = nullptr);

/** One decoded file: the image, or a null image and why it could not be read. */
struct DecodedPicture
{
    QImage image;
    QString error;
    /** Read from a file cut short: grey below what could be read. */
    bool damaged = false;
};

/** The pool that decodes picked files: all cores but one. */
QThreadPool *pickedImagePool();

/** Decodes files in parallel on that pool; the future's results keep the files' order. */
QFuture<DecodedPicture> decodePickedFiles(const QList<PickedFile> &files, int maxPixelSize = 0);

/**
 * Turns the files a picker returned into images off the UI thread, in parallel,
 * and delivers them once on the UI thread in the picker's order. Undecodable
 * files are skipped and counted; damaged ones that decode are delivered and named.
 * One request at a time: a new load or cancel() drops the running one; cancel()
 * delivers an empty result.
 */
class PickedImageLoader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(int completed READ completed NOTIFY progressChanged)
    Q_PROPERTY(int maxPixelSize READ maxPixelSize WRITE setMaxPixelSize NOTIFY maxPixelSizeChanged)

public:
    explicit PickedImageLoader(QObject *parent = nullptr);
    ~PickedImageLoader() override;

    bool isBusy() const { return m_busy; }
    int total() const { return m_total; }
    int completed() const { return m_completed; }
    int maxPixelSize() const { return m_maxPixelSize; }
    void setMaxPixelSize(int size);

    /** Decodes the picked files (local file URLs; anything else counts as failed). */
    Q_INVOKABLE void load(const QList<QUrl> &urls);
    /** Decodes a camera shot written to the local `path` and removes the file afterwards. */
    Q_INVOKABLE void loadCapture(const QString &path);
    /** Drops the running request and delivers an empty result. */
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void busyChanged();
    void progressChanged();
    void maxPixelSizeChanged();
    /** Emitted once per request, on the UI thread, never from inside load(). */
    void finished(const plumbrook::PickedImages &result);

private:
    /** `unreadable`: the names of picked files that cannot be read at all (not local files). */
    void start(QList<PickedFile> files, QStringList unreadable);
    void deliver(PickedImages result);
    void stopRunning();
    void setBusy(bool busy);

    QFutureWatcher<DecodedPicture> *m_watcher = nullptr;
    int m_total = 0;
    int m_completed = 0;
    int m_unreadable = 0;
    int m_maxPixelSize = 0;
    quint64 m_request = 0; // bumped by every start and cancel
    bool m_busy = false;
};

} // namespace plumbrook
