#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QUrl>
#include <QtQmlIntegration>

namespace plumbrook {

/**
 * The pages of a saved report, for the preview to show: how many there are and their sizes,
 * read off the UI thread once `source` (the PDF file, its "v" naming this report) is set, and
 * each page's picture, drawn off the UI thread at the size an image asks for (pageSource()).
 * Qt 6.4's PdfDocument is not used: setting its source the first time asks for the deletion of
 * a carrier it has not made yet, and Qt warns of a null receiver at every report.
 */
class ReportPages : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(plumbrook::ReportPages::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit ReportPages(QObject *parent = nullptr);
    ~ReportPages() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    Status status() const { return m_status; }
    int pageCount() const { return int(m_pageSizes.size()); }

    /** The size of page `page` (0-based) in points; empty for no such page. */
    Q_INVOKABLE QSizeF pagePointSize(int page) const;
    /** The address of page `page`'s picture, for an Image (drawn at its source size). */
    Q_INVOKABLE QUrl pageSource(int page) const;

    void classBegin() override;
    void componentComplete() override {}

    /** The sizes of the pages of the PDF file at `path`, in points; none when it does not read. */
    static std::optional<QList<QSizeF>> readPageSizes(const QString &path);

Q_SIGNALS:
    void sourceChanged();
    void statusChanged();

private:
    void setStatus(Status status);

    QUrl m_source;
    Status m_status = Status::Null;
    QList<QSizeF> m_pageSizes;
    QFutureWatcher<std::optional<QList<QSizeF>>> m_reading;
};

} // namespace plumbrook
