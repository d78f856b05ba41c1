#include "foundation/records/DocumentUrl.h"

#include <QHashFunctions>

#include <charconv>
#include <cstring>

namespace plumbrook {

DocumentUrl DocumentUrl::inFolder(const QUrl &documents, const char *folder, QString fileName,
                                  std::optional<qint32> revision)
{
    DocumentUrl url;
    url.m_url = documents;
    url.m_fileName = std::move(fileName);
    url.m_folder = folder;
    url.m_revision = revision.value_or(0);
    url.m_state = Present | InFolder | (revision ? Revisioned : 0);
    return url;
}

QUrl DocumentUrl::operator*() const
{
    if (!(m_state & InFolder))
        return m_url;
    QUrl url = m_url;
    url.setPath(m_url.path(QUrl::FullyDecoded) + QLatin1Char('/') + QLatin1String(m_folder) + QLatin1Char('/') + m_fileName,
                QUrl::DecodedMode);
    if (m_state & Revisioned) {
        // Digits need no encoding: the query is written directly.
        char query[16] = {'v', '='};
        const auto end = std::to_chars(query + 2, query + sizeof query, m_revision).ptr;
        url.setQuery(QString::fromLatin1(query, end - query));
    }
    return url;
}

DocumentUrl::operator std::optional<QUrl>() const
{
    if (!has_value())
        return std::nullopt;
    return **this;
}

bool operator==(const DocumentUrl &a, const DocumentUrl &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a.has_value())
        return true;
    // Two names in the same folder are the same URL exactly when the names and revisions are.
    if ((a.m_state & DocumentUrl::InFolder) && (b.m_state & DocumentUrl::InFolder) && a.m_url == b.m_url
        && std::strcmp(a.m_folder, b.m_folder) == 0)
        return a.m_fileName == b.m_fileName && a.m_state == b.m_state && a.m_revision == b.m_revision;
    return *a == *b;
}

size_t qHash(const DocumentUrl &url, size_t hashSeed)
{
    return url ? qHashMulti(hashSeed, true, *url) : qHashMulti(hashSeed, false);
}

} // namespace plumbrook
