#include "foundation/settings/LocalStorage.h"

#include "foundation/Logging.h"

namespace plumbrook {

LocalStorageImpl::LocalStorageImpl(KeyValueStore &userDefault)
    : m_userDefault(userDefault)
{
}

void LocalStorageImpl::set(const QString &key, const std::optional<LocalStorageType> &value)
{
    if (!value) {
        m_userDefault.remove(key);
        return;
    }
    std::visit(
        [this, &key](const auto &payload) {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<P, LocalStorageType::Codable>) {
                if (!payload.hasValue) {
                    m_userDefault.remove(key);
                    return;
                }
                const std::optional<QByteArray> encoded = payload.encode();
                if (!encoded) {
                    // Keeping the last good record beats losing the user's settings.
                    qCWarning(lcSettings) << "Not saving" << key << "- the record could not be encoded";
                    return;
                }
                m_userDefault.set(key, *encoded);
            } else {
                if (!payload)
                    m_userDefault.remove(key);
                else
                    m_userDefault.set(key, *payload);
            }
        },
        value->payload());
}

std::optional<QByteArray> LocalStorageImpl::data(const QString &key) const
{
    return m_userDefault.dataValue(key);
}

} // namespace plumbrook
