#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QUrl>

class QQmlEngine;

namespace plumbrook {

class FileUtility;

/**
 * Serves "image://annotated/<photograph file name>?thumb=<thumbnail address, with its "v">": the
 * photograph with its drawing painted over it, drawn as large as the image asks for (its source
 * size's longer side), so that the full-screen viewer shows a drawing as sharp as the screen can,
 * not its 720-pixel thumbnail stretched. The photograph is decoded no larger than needed; all of
 * it runs on a pool of its own, off the UI thread. Without a drawing that reads, the annotated
 * thumbnail is given instead, as the viewer showed it before.
 */
class AnnotatedImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *providerId = "annotated";

    explicit AnnotatedImageProvider(const FileUtility &files);
    ~AnnotatedImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    /** The address of the annotated picture of the photograph `fileName` whose annotated thumbnail is `thumbnail`. */
    static QString urlFor(const QString &fileName, const QUrl &thumbnail);

    /** Gives `engine` one, for the files of `files`, unless it has one already. UI thread. */
    static void installIn(QQmlEngine &engine, const FileUtility &files);

private:
    const FileUtility &m_files;
    QThreadPool m_pool;
};

} // namespace plumbrook
