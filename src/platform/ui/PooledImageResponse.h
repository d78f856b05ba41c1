#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace plumbrook {

/**
 * An image provider's answer drawn by `draw` on `pool`. A request the engine gives up (a zoom
 * step passed, a delegate gone) is not drawn if it has not started, so the pool goes on to what
 * is shown; a null picture answers with `failure`.
 */
class PooledImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    PooledImageResponse(QThreadPool &pool, std::function<QImage()> draw, QString failure);
    /** Answers at once with `error`. */
    explicit PooledImageResponse(QString error);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;
    void cancel() override;

private:
    void answer(const QImage &picture);

    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QImage m_picture;
    QString m_error;
    QString m_failure;
    bool m_answered = false;
};

} // namespace plumbrook
