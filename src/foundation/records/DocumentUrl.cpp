/*
 * DocumentUrl keeps an optional URL in one of two forms: a parsed QUrl, or a file name plus a
 * pointer to a shared DocumentFolder that builds the URL only when read. The state byte decides
 * which union member is live, and every copy, move and destroy reads it to construct or destroy
 * that member by hand. Folders are created once per documents URL and name, kept in a process-wide
 * list under a mutex, and then read without locking. Equality and hashing go by the URL read, so
 * both forms of one URL compare and hash alike.
 */
#include "foundation/records/DocumentUrl.h"

#include <QHashFunctions>
#include <QMutex>

#include <charconv>
#include <vector>

namespace plumbrook {

static_assert(sizeof(DocumentUrl) <= 40, "a DocumentUrl is kept per photograph: keep it small");

// m_path is the decoded folder path with a slash on each side of the name: documents path
// "/data/Documents" and name "thumb" give "/data/Documents/thumb/".
DocumentFolder::DocumentFolder(const QUrl &documents, const char *name)
    : m_documents(documents)
    , m_name(name)
    , m_path(documents.path(QUrl::FullyDecoded) + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/'))
{
}

// A linear scan is enough for a handful of entries. Each lookup and insert holds the mutex, so two
// threads asking for the same new folder still get one object, and references stay valid because
// each folder is on the heap.
const DocumentFolder &DocumentFolder::of(const QUrl &documents, const char *name)
{
    // A handful of folders per run. They are never freed, not even at exit, so a value may point
    // to one from any thread for as long as it lives.
    static QBasicMutex mutex;
    static auto *folders = new std::vector<const DocumentFolder *>;
    QMutexLocker locker(&mutex);
    for (const DocumentFolder *folder : *folders) {
        if (folder->m_name == name && folder->m_documents == documents)
            return *folder;
    }
    folders->push_back(new DocumentFolder(documents, name));
    return *folders->back();
}

QUrl DocumentFolder::url(const QString &fileName) const
{
    QUrl url = m_documents;
    // DecodedMode takes fileName as literal path characters, so a '%', '?' or '#' in a name stays
    // in the path and does not start an escape, query or fragment.
    url.setPath(m_path + fileName, QUrl::DecodedMode);
    return url;
}

DocumentUrl::DocumentUrl(QUrl url)
    : m_state(Present)
    , m_url(std::move(url))
{
}

// An absent optional leaves m_state at 0 and the union holding a null folder pointer, which reads
// as absent; QUrl is placed over that pointer only when present.
DocumentUrl::DocumentUrl(const std::optional<QUrl> &url)
{
    if (url) {
        m_state = Present;
        new (&m_url) QUrl(*url);
    }
}

// The member initialisers first make m_folder the live union member, so copyFrom can construct a
// QUrl in place without destroying anything.
DocumentUrl::DocumentUrl(const DocumentUrl &other)
{
    copyFrom(other);
}

DocumentUrl::DocumentUrl(DocumentUrl &&other) noexcept
{
    moveFrom(other);
}

DocumentUrl &DocumentUrl::operator=(const DocumentUrl &other)
{
    if (this != &other) {
        // copyFrom and moveFrom construct into the union without destroying what is there, so the
        // old QUrl must go first; the self check keeps this from destroying the source.
        destroy();
        copyFrom(other);
    }
    return *this;
}

DocumentUrl &DocumentUrl::operator=(DocumentUrl &&other) noexcept
{
    if (this != &other) {
        destroy();
        moveFrom(other);
    }
    return *this;
}

DocumentUrl::~DocumentUrl()
{
    destroy();
}

void DocumentUrl::copyFrom(const DocumentUrl &other)
{
    m_fileName = other.m_fileName;
    m_state = other.m_state;
    m_revision = other.m_revision;
    if (other.holdsUrl())
        new (&m_url) QUrl(other.m_url);
    else
        m_folder = other.m_folder;
}

// The source keeps its state and a moved-from QUrl, which its own destructor still destroys.
void DocumentUrl::moveFrom(DocumentUrl &other) noexcept
{
    m_fileName = std::move(other.m_fileName);
    m_state = other.m_state;
    m_revision = other.m_revision;
    if (other.holdsUrl())
        new (&m_url) QUrl(std::move(other.m_url));
    else
        m_folder = other.m_folder;
}

void DocumentUrl::destroy()
{
    if (holdsUrl())
        m_url.~QUrl();
    // Afterwards the value reads as absent with a null folder, a state the constructors can write
    // over.
    m_folder = nullptr;
    m_state = 0;
}

DocumentUrl DocumentUrl::inFolder(const QUrl &documents, const char *folder, const QString &fileName,
                                  std::optional<qint32> revision)
{
    return inFolder(DocumentFolder::of(documents, folder), fileName, revision);
}

DocumentUrl DocumentUrl::inFolder(const DocumentFolder &folder, const QString &fileName, std::optional<qint32> revision)
{
    DocumentUrl url;
    url.m_fileName = fileName;
    url.m_folder = &folder;
    // Without a revision 0 is stored, and only the Revisioned bit tells "no query" apart from
    // "v=0".
    url.m_revision = revision.value_or(0);
    url.m_state = Present | InFolder | (revision ? Revisioned : 0);
    return url;
}

QUrl DocumentUrl::operator*() const
{
    if (!has_value())
        return QUrl();
    if (!(m_state & InFolder))
        return m_url;
    QUrl url = m_folder->url(*m_fileName);
    if (m_state & Revisioned) {
        // Digits need no encoding: the query is written directly.
        char query[16] = {'v', '='};
        // "v=" plus at most 11 characters for a qint32 (as in -2147483648) fits the 16-character
        // buffer. Folder "thumb", name "a.jpeg" and revision 3 give .../thumb/a.jpeg?v=3.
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
    if ((a.m_state & DocumentUrl::InFolder) && (b.m_state & DocumentUrl::InFolder) && a.m_folder == b.m_folder)
        return a.m_fileName == b.m_fileName && a.m_state == b.m_state && a.m_revision == b.m_revision;
    // Any other pair, such as a folder value against one made from a URL, is compared by its built
    // URLs, so both forms of one URL are equal.
    return *a == *b;
}

size_t qHash(const DocumentUrl &url, size_t hashSeed)
{
    // The built URL is hashed, so values of either form that are equal here also hash equally.
    return url ? qHashMulti(hashSeed, true, *url) : qHashMulti(hashSeed, false);
}

} // namespace plumbrook
