#pragma once

#include "foundation/settings/AppSettings.h"
#include "platform/keyvalue/KeyValueStore.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace plumbrook {

/** A value written through LocalStorage: an integer, a Boolean, a text or an encodable record. */
class LocalStorageType
{
public:
    struct Codable
    {
        /** Encodes the record; none when it has no value or the encoder fails. */
        std::function<std::optional<QByteArray>()> encode;
        bool hasValue = false;
    };
    using Payload = std::variant<std::optional<qint64>, std::optional<bool>, std::optional<QString>, Codable>;

    static LocalStorageType integer(std::optional<qint64> value) { return LocalStorageType(Payload(std::in_place_index<0>, value)); }
    static LocalStorageType boolean(std::optional<bool> value) { return LocalStorageType(Payload(std::in_place_index<1>, value)); }
    static LocalStorageType string(std::optional<QString> value) { return LocalStorageType(Payload(std::in_place_index<2>, std::move(value))); }

    /** A record encoded with its JsonCodec. */
    template <typename T>
    static LocalStorageType codable(const std::optional<T> &value)
    {
        Codable codable;
        codable.hasValue = value.has_value();
        if (value)
            codable.encode = [record = *value] { return JsonCodec<T>::encode(record); };
        return LocalStorageType(Payload(std::in_place_index<3>, std::move(codable)));
    }

    const Payload &payload() const { return m_payload; }

private:
    explicit LocalStorageType(Payload payload)
        : m_payload(std::move(payload))
    {
    }

    Payload m_payload;
};

/** Typed writes and record reads over the key-value store. */
class LocalStorage
{
public:
    virtual ~LocalStorage() = default;

    /**
     * Writes `value` under `key`. No value, or a kind without a payload, removes the key. A record
     * that fails to encode leaves what the key held untouched. False when nothing was stored: the
     * key then still holds what it held.
     */
    virtual bool set(const QString &key, const std::optional<LocalStorageType> &value) = 0;

    /** The key's data; none when missing or when the key holds another kind. */
    virtual std::optional<QByteArray> data(const QString &key) const = 0;

    /** The key's record decoded with its JsonCodec; none when missing, not data or undecodable. */
    template <typename T>
    std::optional<T> getCodable(const QString &key) const
    {
        const std::optional<QByteArray> bytes = data(key);
        if (!bytes)
            return std::nullopt;
        return JsonCodec<T>::decode(*bytes);
    }
};

/** LocalStorage over a KeyValueStore (the standard one in the app). Thread-safe. */
class LocalStorageImpl : public LocalStorage
{
public:
    explicit LocalStorageImpl(KeyValueStore &userDefault);

    bool set(const QString &key, const std::optional<LocalStorageType> &value) override;
    std::optional<QByteArray> data(const QString &key) const override;

    KeyValueStore &userDefault() const { return m_userDefault; }

private:
    KeyValueStore &m_userDefault;
};

} // namespace plumbrook
