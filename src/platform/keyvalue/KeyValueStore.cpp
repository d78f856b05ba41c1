/*
 * Keeps typed values under text keys in memory and mirrors them to one JSON file, each entry an
 * object holding its kind and its value. The constructor reads the file once through load(), which
 * puts each entry either among the readable values (via decodeEntry) or among raw unreadable JSON
 * kept as found. Every change (set, remove, replace) builds copies of both maps under the mutex
 * and passes them to commit(), which writes them through save() and only then takes them as the
 * current state. toJson and fromJson reuse the same entry format for documents outside the store.
 */
#include "platform/keyvalue/KeyValueStore.h"

#include "platform/Logging.h"
#include "platform/files/WholeFile.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <cstdio>

namespace plumbrook {

namespace {

// Each entry is {"type": <kind>, "value": <value>}; data travels as base64.
const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");

// Gives a Value only when the kind tag and the JSON type agree; a non-object entry becomes an
// empty object here, its type reads as empty, and it falls through to nullopt like any other
// mismatch.
std::optional<KeyValueStore::Value> decodeEntry(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    const QString type = object.value(typeKey).toString();
    const QJsonValue value = object.value(valueKey);
    if (type == QLatin1String("bool") && value.isBool())
        return value.toBool();
    if (type == QLatin1String("int") && value.isDouble()) {
        // toInteger() gives its default for a number no qint64 holds (1.5, 1e19): unreadable, not 0.
        const qint64 whole = value.toInteger(0);
        // Worked case: 42 gives 42 with both defaults and is kept; 1.5 gives 0 with one default
        // and 1 with the other, so the mismatch marks it unreadable.
        if (whole == value.toInteger(1))
            return whole;
        return std::nullopt;
    }
    if (type == QLatin1String("double") && value.isDouble())
        return value.toDouble();
    if (type == QLatin1String("string") && value.isString())
        return value.toString();
    if (type == QLatin1String("data") && value.isString()) {
        // With AbortOnBase64DecodingErrors, malformed base64 gives a failed result rather than
        // partial bytes, so a damaged data entry goes to the unreadable map.
        auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return *decoded;
    }
    return std::nullopt;
}

// Tags each entry with the kind of the variant's alternative so decodeEntry restores the same
// type; the last branch is QByteArray, written as base64 text because JSON has no byte type.
QJsonObject encodeEntry(const KeyValueStore::Value &value)
{
    return std::visit(
        [](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            QJsonObject entry;
            if constexpr (std::is_same_v<V, bool>) {
                entry.insert(typeKey, QStringLiteral("bool"));
                entry.insert(valueKey, v);
            } else if constexpr (std::is_same_v<V, qint64>) {
                entry.insert(typeKey, QStringLiteral("int"));
                entry.insert(valueKey, v);
            } else if constexpr (std::is_same_v<V, double>) {
                entry.insert(typeKey, QStringLiteral("double"));
                entry.insert(valueKey, v);
            } else if constexpr (std::is_same_v<V, QString>) {
                entry.insert(typeKey, QStringLiteral("string"));
                entry.insert(valueKey, v);
            } else {
                entry.insert(typeKey, QStringLiteral("data"));
                entry.insert(valueKey, QString::fromLatin1(v.toBase64()));
            }
            return entry;
        },
        value);
}

} // namespace

// The file is read only here, since load() is private and called nowhere else, so later edits to
// the file by others are not seen by this instance.
KeyValueStore::KeyValueStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
}

KeyValueStore &KeyValueStore::standard()
{
    // A function-local static: built on the first call, and its path is whatever AppPaths gives at
    // that moment.
    static KeyValueStore store(AppPaths::keyValueFile());
    return store;
}

void KeyValueStore::load()
{
    const QFileInfo info(m_filePath);
    // A dangling link reports exists() false but isSymLink() true, so it goes on, fails to open,
    // and is set aside below as unreadable.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink())
        qCWarning(lcKeyValue) << m_filePath << "is a link: the next change replaces it by the app's own file";
    QJsonDocument document;
    // Default reason, kept when the file opens and parses but its top level is not an object, such
    // as an array.
    QString why = QStringLiteral("not a JSON object");
    {
        QFile file(m_filePath);
        QJsonParseError error{};
        if (!file.open(QIODevice::ReadOnly)) {
            why = file.errorString();
        } else {
            document = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError)
                why = error.errorString();
        }
    }
    if (!document.isObject()) {
        // Renamed, not copied: the next launch finds no file and starts empty too, so one damaged
        // file is kept once, and an earlier one set aside is never replaced.
        const QString aside = unusedAsideName(m_filePath);
        // std::rename moves a link itself, not what it points at.
        if (std::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(aside).constData()) == 0)
            qCWarning(lcKeyValue) << "Unreadable key-value file, set aside as" << aside << why;
        else
            qCWarning(lcKeyValue) << "Unreadable key-value file" << m_filePath << why << "could not be set aside as" << aside;
        // Both maps stay empty, so after a damaged file the store starts with no keys.
        return;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Each key lands in exactly one of the two maps; keys() later joins them.
        if (auto value = decodeEntry(it.value()))
            m_values.insert(it.key(), *value);
        else
            m_unreadable.insert(it.key(), it.value()); // a newer version's kind, or a hand edit
    }
}

// Starts from the unreadable entries so they are written back unchanged, then lays the readable
// values over them; a key in both would keep the readable one.
bool KeyValueStore::save(const QHash<QString, Value> &values, const QJsonObject &unreadable) const
{
    QJsonObject root = unreadable;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        root.insert(it.key(), encodeEntry(it.value()));
    // Creates the parent folder before every write, not only at load, so it is made again if
    // missing when a change is written.
    makeFolders(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!writeWholeFile(m_filePath, QJsonDocument(root).toJson(QJsonDocument::Indented), &error)) {
        qCWarning(lcKeyValue) << "Cannot write" << m_filePath << error;
        return false;
    }
    return true;
}

// Returns a copy taken under the lock; the typed getters all come through here via keyValueAs, so
// a value of another kind reads as absent.
std::optional<KeyValueStore::Value> KeyValueStore::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<bool> KeyValueStore::boolValue(const QString &key) const
{
    return keyValueAs<bool>(*this, key);
}

std::optional<qint64> KeyValueStore::integerValue(const QString &key) const
{
    return keyValueAs<qint64>(*this, key);
}

std::optional<QString> KeyValueStore::stringValue(const QString &key) const
{
    return keyValueAs<QString>(*this, key);
}

std::optional<QByteArray> KeyValueStore::dataValue(const QString &key) const
{
    return keyValueAs<QByteArray>(*this, key);
}

std::optional<double> KeyValueStore::doubleValue(const QString &key) const
{
    return keyValueAs<double>(*this, key);
}

// Works on copies so the current maps stay untouched if the write fails; dropping the key from the
// unreadable map lets the new value take the place of an entry this build could not read.
bool KeyValueStore::set(const QString &key, const Value &value)
{
    QMutexLocker locker(&m_mutex);
    QHash<QString, Value> next = m_values;
    QJsonObject unreadable = m_unreadable;
    unreadable.remove(key);
    next.insert(key, value);
    return commit(std::move(next), std::move(unreadable));
}

bool KeyValueStore::remove(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    QHash<QString, Value> next = m_values;
    QJsonObject unreadable = m_unreadable;
    const bool hadValue = next.remove(key) > 0;
    const bool hadUnreadable = !unreadable.take(key).isUndefined();
    // A key absent from both maps returns true without writing the file.
    if (!hadValue && !hadUnreadable)
        return true;
    return commit(std::move(next), std::move(unreadable));
}

bool KeyValueStore::commit(QHash<QString, Value> &&values, QJsonObject &&unreadable)
{
    // What was not written is not kept: the store reads as its file does.
    if (!save(values, unreadable))
        return false;
    m_values = std::move(values);
    m_unreadable = std::move(unreadable);
    return true;
}

// Only readable values are searched, so a key held only among unreadable entries is missing from
// the result.
QHash<QString, KeyValueStore::Value> KeyValueStore::values(const QStringList &keys) const
{
    QMutexLocker locker(&m_mutex);
    QHash<QString, Value> found;
    for (const QString &key : keys) {
        auto it = m_values.constFind(key);
        if (it != m_values.constEnd())
            found.insert(key, it.value());
    }
    return found;
}

// Only listed keys change: keys {a, b} with values {a: 1, c: 2} sets a to 1, removes b, and leaves
// c as it was, ignoring the unlisted c in `values`.
bool KeyValueStore::replace(const QStringList &keys, const QHash<QString, Value> &values)
{
    {
        QMutexLocker locker(&m_mutex);
        QHash<QString, Value> next = m_values;
        QJsonObject unreadable = m_unreadable;
        for (const QString &key : keys) {
            unreadable.remove(key);
            if (auto it = values.constFind(key); it != values.constEnd())
                next.insert(key, it.value());
            else
                next.remove(key);
        }
        // The file is written even when no listed key changes anything.
        if (!commit(std::move(next), std::move(unreadable)))
            return false;
    }
    // Emitted after the inner block has released the mutex, and only when the write succeeded.
    Q_EMIT m_notifier->replaced();
    return true;
}

void KeyValueStore::observeReplaced(QObject *context, std::function<void()> replaced)
{
    // Queued, so that an observer reads the store after the replacing thread has let it go.
    QObject::connect(m_notifier.get(), &KeyValueStoreNotifier::replaced, context, std::move(replaced), Qt::QueuedConnection);
}

// Unlike save(), carries no unreadable entries; indented like the store's own file.
QByteArray KeyValueStore::toJson(const QHash<QString, Value> &values)
{
    QJsonObject root;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        root.insert(it.key(), encodeEntry(it.value()));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Parse errors are not told apart: any input that is not a JSON object gives nullopt.
std::optional<QHash<QString, KeyValueStore::Value>> KeyValueStore::fromJson(const QByteArray &json, QStringList *unreadable)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    QHash<QString, Value> values;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decodeEntry(it.value()))
            values.insert(it.key(), *value);
        else if (unreadable)
            unreadable->append(it.key());
    }
    return values;
}

// The two maps never share a key, because load puts each key in one of them and set, remove and
// replace take a changed key out of the unreadable map, so the list has no duplicates.
QStringList KeyValueStore::keys() const
{
    QMutexLocker locker(&m_mutex);
    QStringList all = m_values.keys();
    all.append(m_unreadable.keys());
    return all;
}

} // namespace plumbrook
