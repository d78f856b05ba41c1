#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <optional>
#include <variant>

namespace plumbrook {

/**
 * Our stand-in for the platform's user defaults: typed values under text keys, kept in one JSON
 * file that is rewritten atomically (QSaveFile) on every change. Each value keeps its kind, so a
 * Boolean comes back a Boolean and a text is never read as data.
 *
 * An entry this build cannot read (an unknown kind, a value of the wrong kind) reads as absent
 * and is written back as it was found, until the key is set or removed.
 *
 * Thread-safe: any thread may read and write.
 */
class KeyValueStore
{
public:
    using Value = std::variant<bool, qint64, QString, QByteArray, double>;

    /** A store over `filePath`; a missing file is an empty store. */
    explicit KeyValueStore(QString filePath);

    /** The process-wide store in the app's state folder. */
    static KeyValueStore &standard();

    std::optional<Value> object(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;

    /** Stores the value and writes the file; false when the file could not be written. */
    bool set(const QString &key, const Value &value);
    bool remove(const QString &key);

    QString filePath() const { return m_filePath; }

private:
    void load();
    bool save() const;

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, Value> m_values;
    QJsonObject m_unreadable;
};

/** Typed access to the store for the kinds it holds (bool, qint64, QString, QByteArray, double). */
template <typename T>
std::optional<T> keyValueAs(const KeyValueStore &store, const QString &key)
{
    const std::optional<KeyValueStore::Value> value = store.object(key);
    if (value && std::holds_alternative<T>(*value))
        return std::get<T>(*value);
    return std::nullopt;
}

} // namespace plumbrook
