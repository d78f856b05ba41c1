/*
 * Runs a drawing function on a thread pool and answers an image request with its picture. A
 * cancelled flag shared with the pool task lets cancel() skip a draw that has not started.
 * m_answered makes answer() emit finished() only once, whichever comes first: the drawn picture,
 * the cancellation or the error given at construction.
 */
#include "platform/ui/PooledImageResponse.h"

#include <QRunnable>

namespace plumbrook {

namespace {

/** Draws on the pool and tells its response by a queued signal: one given up meanwhile hears nothing. */
class Drawing : public QObject, public QRunnable
{
    Q_OBJECT

public:
    Drawing(std::function<QImage()> draw, std::shared_ptr<std::atomic<bool>> cancelled)
        : m_draw(std::move(draw))
        , m_cancelled(std::move(cancelled))
    {
    }

    void run() override
    {
        // The flag is read only before drawing, so a draw already under way runs to its end. A
        // late result is then dropped by m_answered.
        if (!m_cancelled->load())
            Q_EMIT done(m_draw());
    }

Q_SIGNALS:
    void done(const QImage &picture);

private:
    std::function<QImage()> m_draw;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace

PooledImageResponse::PooledImageResponse(QThreadPool &pool, std::function<QImage()> draw, QString failure)
    : m_failure(std::move(failure))
{
    auto *drawing = new Drawing(std::move(draw), m_cancelled);
    // Drawing is emitted from a pool thread, so this connection is queued and answer runs on this
    // object's thread.
    connect(drawing, &Drawing::done, this, &PooledImageResponse::answer);
    pool.start(drawing);
}

PooledImageResponse::PooledImageResponse(QString error)
    : m_error(std::move(error))
{
    m_answered = true;
    // Queued so that the caller can connect to finished() before it fires.
    QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
}

QQuickTextureFactory *PooledImageResponse::textureFactory() const
{
    return m_picture.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_picture);
}

QString PooledImageResponse::errorString() const
{
    return m_error;
}

void PooledImageResponse::cancel()
{
    m_cancelled->store(true);
    // The engine still waits for finished() to let the response go.
    QMetaObject::invokeMethod(this, [this] { answer(QImage()); }, Qt::QueuedConnection);
}

void PooledImageResponse::answer(const QImage &picture)
{
    if (m_answered)
        return;
    m_answered = true;
    m_picture = picture;
    // A null picture, including the empty one that cancel() sends, reports m_failure unless an
    // error is already set.
    if (m_picture.isNull() && m_error.isEmpty())
        m_error = m_failure;
    Q_EMIT finished();
}

} // namespace plumbrook

#include "PooledImageResponse.moc"
