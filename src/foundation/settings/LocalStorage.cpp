/*
 * Carries out LocalStorage over a KeyValueStore: set turns each typed payload into one write or
 * one removal of its key, and data hands back whatever bytes the store holds.
 */
#include "foundation/settings/LocalStorage.h"

#include "foundation/Logging.h"

namespace plumbrook {

LocalStorageImpl::LocalStorageImpl(KeyValueStore &userDefault)
    : m_userDefault(userDefault)
{
}

bool LocalStorageImpl::set(const QString &key, const std::optional<LocalStorageType> &value)
{
    // An absent value and a kind holding no payload both remove the key, so reading it later gives
    // none.
    if (!value)
        return m_userDefault.remove(key);
    return std::visit(
        [this, &key](const auto &payload) {
            using P = std::decay_t<decltype(payload)>;
            // A record is encoded only when it holds a value; the encoding runs its JsonCodec
            // here, at write time.
            if constexpr (std::is_same_v<P, LocalStorageType::Codable>) {
                if (!payload.hasValue)
                    return m_userDefault.remove(key);
                const std::optional<QByteArray> encoded = payload.encode();
                if (!encoded) {
                    // Keeping the last good record beats losing the user's settings.
                    qCWarning(lcSettings) << "Not saving" << key << "- the record could not be encoded";
                    return false;
                }
                return m_userDefault.set(key, *encoded);
            } else {
                if (!payload)
                    return m_userDefault.remove(key);
                return m_userDefault.set(key, *payload);
            }
        },
        value->payload());
}

std::optional<QByteArray> LocalStorageImpl::data(const QString &key) const
{
    return m_userDefault.dataValue(key);
}

} // namespace plumbrook
