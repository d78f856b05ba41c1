#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace plumbrook {

/**
 * An optional file URL that reads as std::optional<QUrl>. A record may keep it as a file name
 * under a Documents folder and make the URL only when it is read: a list of thousands of
 * photographs then holds their names, not thousands of parsed URLs. Equal when the URLs are.
 *
 * A plain value: reading it changes nothing in it, so copies may be read from any thread.
 */
class DocumentUrl
{
public:
    DocumentUrl() = default;
    DocumentUrl(std::nullopt_t) { }
    DocumentUrl(QUrl url)
        : m_url(std::move(url))
        , m_state(Present)
    {
    }
    DocumentUrl(const std::optional<QUrl> &url)
        : m_url(url.value_or(QUrl()))
        , m_state(url ? Present : 0)
    {
    }

    /**
     * <documents>/<folder>/<fileName>, as a copy of `documents` (a local file URL) with that path;
     * with the query "v=<revision>" when a revision is given. `folder` must outlive the value.
     */
    static DocumentUrl inFolder(const QUrl &documents, const char *folder, QString fileName,
                                std::optional<qint32> revision = std::nullopt);

    bool has_value() const { return m_state & Present; }
    explicit operator bool() const { return has_value(); }
    /** The URL; an empty one when absent. */
    QUrl operator*() const;
    QUrl value_or(const QUrl &fallback) const { return has_value() ? **this : fallback; }
    operator std::optional<QUrl>() const;
    void reset() { *this = DocumentUrl(); }

    struct Arrow
    {
        QUrl url;
        const QUrl *operator->() const { return &url; }
    };
    Arrow operator->() const { return {**this}; }

    friend bool operator==(const DocumentUrl &a, const DocumentUrl &b);
    friend bool operator==(const DocumentUrl &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const DocumentUrl &a, const std::optional<QUrl> &b) { return std::optional<QUrl>(a) == b; }
    friend bool operator==(const DocumentUrl &a, const QUrl &b) { return a.has_value() && *a == b; }

private:
    enum State : quint8 { Present = 1, InFolder = 2, Revisioned = 4 };

    QUrl m_url; // the URL, or the documents folder's when kept in a folder
    QString m_fileName;
    const char *m_folder = nullptr;
    qint32 m_revision = 0;
    quint8 m_state = 0;
};

/** Hashes as the URL it reads as; an absent value apart from every present one. */
size_t qHash(const DocumentUrl &url, size_t hashSeed = 0);

} // namespace plumbrook
