#pragma once

#include "platform/keyvalue/KeyValueStore.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace plumbrook {

/** Keeps the latest value and hands each new one to its subscribers. Not thread-safe. */
template <typename T>
class CurrentValueSubject
{
public:
    explicit CurrentValueSubject(T value)
        : m_value(std::move(value))
    {
    }

    const T &value() const { return m_value; }

    void send(T value)
    {
        m_value = std::move(value);
        for (const auto &subscriber : m_subscribers)
            subscriber(m_value);
    }

    void subscribe(std::function<void(const T &)> subscriber) { m_subscribers.push_back(std::move(subscriber)); }

private:
    T m_value;
    std::vector<std::function<void(const T &)>> m_subscribers;
};

/**
 * A typed field over one key of the key-value store (T is bool, qint64, QString or QByteArray).
 * It reads the store when made (and on reload()): a stored value of another kind reads as the default.
 * Every assignment writes through: the store (none removes the key), then the field and the
 * subject. A value the store could not write is not taken: the field keeps what is stored.
 * Use it on one thread.
 */
template <typename T>
class UserDefaultField
{
public:
    UserDefaultField(QString key, std::optional<T> defaultValue, KeyValueStore &pref = KeyValueStore::standard())
        : m_key(std::move(key))
        , m_default(std::move(defaultValue))
        , m_value(readOrDefault(pref, m_key, m_default))
        , m_subject(m_value)
        , m_pref(pref)
    {
    }

    const QString &key() const { return m_key; }
    const std::optional<T> &value() const { return m_value; }
    CurrentValueSubject<std::optional<T>> &subject() { return m_subject; }

    /** False when the store could not write the value; the field then keeps its value. */
    bool set(std::optional<T> newValue)
    {
        const bool written = newValue ? m_pref.set(m_key, *newValue) : m_pref.remove(m_key);
        if (!written)
            return false;
        m_value = std::move(newValue);
        m_subject.send(m_value);
        return true;
    }

    UserDefaultField &operator=(std::optional<T> newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    /** Reads the store again, as when made (after its values were replaced), and sends the value. */
    void reload()
    {
        m_value = readOrDefault(m_pref, m_key, m_default);
        m_subject.send(m_value);
    }

private:
    static std::optional<T> readOrDefault(const KeyValueStore &pref, const QString &key, std::optional<T> fallback)
    {
        if (std::optional<T> stored = keyValueAs<T>(pref, key))
            return stored;
        return fallback;
    }

    QString m_key;
    std::optional<T> m_default;
    std::optional<T> m_value;
    CurrentValueSubject<std::optional<T>> m_subject;
    KeyValueStore &m_pref;
};

} // namespace plumbrook
