#include "platform/keyvalue/KeyValueStore.h"

#include "platform/Logging.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

namespace plumbrook {

namespace {

// Each entry is {"type": <kind>, "value": <value>}; data travels as base64.
const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");

std::optional<KeyValueStore::Value> decodeEntry(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    const QString type = object.value(typeKey).toString();
    const QJsonValue value = object.value(valueKey);
    if (type == QLatin1String("bool") && value.isBool())
        return value.toBool();
    if (type == QLatin1String("int") && value.isDouble())
        return qint64(value.toInteger());
    if (type == QLatin1String("double") && value.isDouble())
        return value.toDouble();
    if (type == QLatin1String("string") && value.isString())
        return value.toString();
    if (type == QLatin1String("data") && value.isString()) {
        auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            return *decoded;
    }
    return std::nullopt;
}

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

KeyValueStore::KeyValueStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    load();
}

KeyValueStore &KeyValueStore::standard()
{
    static KeyValueStore store(AppPaths::keyValueFile());
    return store;
}

void KeyValueStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcKeyValue) << "Cannot read" << m_filePath << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        // Keep the unreadable file aside rather than overwrite it with the next change.
        const QString aside = m_filePath + QStringLiteral(".unreadable");
        QFile::remove(aside);
        QFile::copy(m_filePath, aside);
        qCWarning(lcKeyValue) << "Unreadable key-value file, kept as" << aside << error.errorString();
        return;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decodeEntry(it.value()))
            m_values.insert(it.key(), *value);
        else
            m_unreadable.insert(it.key(), it.value()); // a newer version's kind, or a hand edit
    }
}

bool KeyValueStore::save() const
{
    QJsonObject root = m_unreadable;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        root.insert(it.key(), encodeEntry(it.value()));
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcKeyValue) << "Cannot write" << m_filePath << file.errorString();
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcKeyValue) << "Cannot write" << m_filePath << file.errorString();
        return false;
    }
    return true;
}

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

bool KeyValueStore::set(const QString &key, const Value &value)
{
    QMutexLocker locker(&m_mutex);
    m_unreadable.remove(key);
    m_values.insert(key, value);
    return save();
}

bool KeyValueStore::remove(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    const bool hadValue = m_values.remove(key) > 0;
    const bool hadUnreadable = !m_unreadable.take(key).isUndefined();
    if (!hadValue && !hadUnreadable)
        return true;
    return save();
}

} // namespace plumbrook
