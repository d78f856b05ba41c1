#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace plumbrook {

/** Announces a KeyValueStore's replace(); emitted from whichever thread replaced. */
class KeyValueStoreNotifier : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void replaced();
};

/**
 * Our stand-in for the platform's user defaults: typed values under text keys, kept in one JSON
 * file that is rewritten atomically (writeWholeFile) on every change. Each value keeps its kind,
 * so a Boolean comes back a Boolean and a text is never read as data.
 *
 * An entry this build cannot read (an unknown kind, a value of the wrong kind) reads as absent
 * and is written back as it was found, until the key is set or removed. A file that cannot be
 * read, or is not a JSON object, is renamed aside once (<file>.unreadable, or .unreadable-2, …
 * when that is taken) and the store starts empty. A link in place of the file is read, and
 * replaced by a file of the store's own at the next change: what it points at is never written.
 *
 * Thread-safe: any thread may read and write.
 *
 * Fields and screens that keep a value read earlier learn of values replaced from outside (a
 * restored backup) through observeReplaced().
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

    /**
     * Stores the value and writes the file. False when the file could not be written: the store
     * then still holds what the file holds.
     */
    bool set(const QString &key, const Value &value);
    /** Removes the key and writes the file; false, with the key kept, when it could not be written. */
    bool remove(const QString &key);
    /** Every key with a value, unreadable ones included. */
    QStringList keys() const;

    /** The values held under `keys`; keys without a readable value are absent. */
    QHash<QString, Value> values(const QStringList &keys) const;

    /**
     * Gives each of `keys` its value in `values`, or removes it when `values` has none, in one
     * write of the file. When the file cannot be written nothing changes and false is returned.
     * Observers are then told, on their own threads.
     */
    bool replace(const QStringList &keys, const QHash<QString, Value> &values);

    /** Calls `replaced` on `context`'s thread after each replace(), while `context` lives. */
    void observeReplaced(QObject *context, std::function<void()> replaced);

    /** `values` as a JSON document of this store's file format. */
    static QByteArray toJson(const QHash<QString, Value> &values);
    /**
     * The entries of such a document; none when it is not one. Entries that cannot be read (an
     * unknown kind, a value not of its kind) are left out, their keys added to `unreadable`.
     */
    static std::optional<QHash<QString, Value>> fromJson(const QByteArray &json, QStringList *unreadable = nullptr);

    QString filePath() const { return m_filePath; }

private:
    void load();
    bool save(const QHash<QString, Value> &values, const QJsonObject &unreadable) const;
    /** Writes `values` and takes them when the file was written; the caller holds the mutex. */
    bool commit(QHash<QString, Value> &&values, QJsonObject &&unreadable);

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, Value> m_values;
    QJsonObject m_unreadable;
    std::unique_ptr<KeyValueStoreNotifier> m_notifier = std::make_unique<KeyValueStoreNotifier>();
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
