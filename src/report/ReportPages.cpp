/*
 * Gives QML a saved report's page count and sizes, and an image address for each page. Setting a
 * source reads the sizes with QtConcurrent, and a future watcher turns the result into the status.
 * Page pictures come from an async image provider registered once per engine in classBegin(). Its
 * renderer draws on one dedicated thread and keeps the last document open. pageSource() builds the
 * addresses that the provider parses, so the two must stay in step.
 */
#include "report/ReportPages.h"

#include "platform/ui/PooledImageResponse.h"
#include "report/record/ReportLogging.h"

#include <QMutex>
#include <QPdfDocument>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace plumbrook {

namespace {

// Used both to register the provider and as the host of every page address; the two uses must
// match.
constexpr const char *providerId = "reportpage";

/**
 * Draws the pages of one report at a time, on one thread of its own: the document stays open
 * between pages, and is opened anew for another file or another report ("v") of the same name.
 */
class PageRenderer
{
public:
    PageRenderer()
    {
        m_pool.setObjectName(QStringLiteral("ReportPages"));
        // One thread means the open document is only ever used by one thread at a time.
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1); // the open document stays on the thread that opened it
    }

    ~PageRenderer()
    {
        // The document is destroyed on the pool's thread, the one that created it, before the pool
        // is waited on.
        m_pool.start([this] { m_document.reset(); });
        m_pool.waitForDone();
    }

    QThreadPool &pool() { return m_pool; }

    /** On the pool's thread. */
    QImage render(const QString &path, const QString &revision, int page, QSize size)
    {
        // A new "v" for the same path forces a reload, so a rewritten report is not drawn from the
        // stale document.
        if (!m_document || m_path != path || m_revision != revision) {
            m_document = std::make_unique<QPdfDocument>();
            m_path = path;
            m_revision = revision;
            if (m_document->load(path) != QPdfDocument::Error::None) {
                qCWarning(lcReport) << "The report's pages could not be read:" << path;
                // Resetting after a failed load means the next request tries to load again, even
                // for the same path.
                m_document.reset();
                return {};
            }
        }
        if (page < 0 || page >= m_document->pageCount())
            return {};
        // With no size asked for, the page is drawn at one pixel per point.
        if (!size.isValid() || size.isEmpty())
            size = m_document->pagePointSize(page).toSize();
        return m_document->render(page, size);
    }

private:
    QThreadPool m_pool;
    std::unique_ptr<QPdfDocument> m_document;
    QString m_path;
    QString m_revision;
};

/** "image://reportpage/<page>?file=<path>&v=<report>": a report's page, drawn at the size asked for. */
class PageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override
    {
        const QUrlQuery query(id.section(QLatin1Char('?'), 1));
        const QString path = query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
        const QString revision = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        // An id such as "3?file=…&v=…" gives page 3; toInt() yields 0 for text that is not a
        // number.
        const int page = id.section(QLatin1Char('?'), 0, 0).toInt();
        return new PooledImageResponse(
            m_renderer.pool(), [renderer = &m_renderer, path, revision, page, requestedSize] {
                return renderer->render(path, revision, page, requestedSize);
            },
            QStringLiteral("The report's page could not be drawn"));
    }

private:
    PageRenderer m_renderer;
};

} // namespace

ReportPages::ReportPages(QObject *parent)
    : QObject(parent)
{
    connect(&m_reading, &QFutureWatcherBase::finished, this, [this] {
        // A read with no result, or an unreadable file, leaves no sizes and sets Error.
        const std::optional<QList<QSizeF>> sizes = m_reading.future().resultCount() > 0 ? m_reading.result()
                                                                                         : std::nullopt;
        m_pageSizes = sizes.value_or(QList<QSizeF>());
        setStatus(sizes ? Status::Ready : Status::Error);
    });
}

ReportPages::~ReportPages()
{
    // Waits for a read still running, so its result never reaches a destroyed watcher.
    m_reading.waitForFinished();
}

void ReportPages::classBegin()
{
    if (QQmlEngine *engine = qmlEngine(this); engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new PageProvider);
}

std::optional<QList<QSizeF>> ReportPages::readPageSizes(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return std::nullopt;
    QList<QSizeF> sizes;
    for (int page = 0; page < document.pageCount(); ++page)
        sizes.append(document.pagePointSize(page));
    return sizes;
}

void ReportPages::setSource(const QUrl &source)
{
    // Setting the same URL again does not reread; changing its "v" does.
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    m_pageSizes.clear();
    if (!m_source.isLocalFile()) {
        // Swapping in an empty future stops the watcher following an earlier read.
        m_reading.setFuture(QFuture<std::optional<QList<QSizeF>>>());
        setStatus(Status::Null);
        return;
    }
    setStatus(Status::Loading);
    m_reading.setFuture(QtConcurrent::run(&ReportPages::readPageSizes, m_source.toLocalFile()));
}

QSizeF ReportPages::pagePointSize(int page) const
{
    return m_pageSizes.value(page);
}

QUrl ReportPages::pageSource(int page) const
{
    if (m_status != Status::Ready || page < 0 || page >= pageCount())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QLatin1String(providerId));
    url.setPath(QLatin1Char('/') + QString::number(page));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("file"), QString::fromUtf8(QUrl::toPercentEncoding(m_source.toLocalFile())));
    // Carries the source's "v" so the renderer reopens the file when the report changes under the
    // same name.
    query.addQueryItem(QStringLiteral("v"), QString::fromUtf8(QUrl::toPercentEncoding(QUrlQuery(m_source).queryItemValue(QStringLiteral("v")))));
    url.setQuery(query);
    return url;
}

void ReportPages::setStatus(Status status)
{
    // Ready is announced again even when unchanged, because pageCount shares this signal and a new
    // file brings new sizes.
    if (status == m_status && status != Status::Ready)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

} // namespace plumbrook

