#pragma once

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

namespace plumbrook {

/** How long a resolved object lives. */
enum class Scope {
    /** Every resolution constructs a new object. */
    Unique,
    /** One object while any owner holds it; the next resolution after that makes a new one. */
    Shared,
    /** Constructed on the first resolution, then the same object for the rest of the process. */
    Singleton,
};

/**
 * One keyed registration of a dependency container: a key, a scope and a constructor.
 *
 * Resolutions are serialised by the container's one re-entrant lock, so a constructor may
 * resolve further keys and a singleton is constructed only once, whichever thread asks.
 * The objects themselves are not synchronised by this: each says how it may be used.
 */
template <typename T>
class Registration
{
public:
    using Constructor = std::function<std::shared_ptr<T>()>;

    Registration(QRecursiveMutex &lock, QString key, Scope scope, Constructor constructor)
        : m_lock(lock)
        , m_key(std::move(key))
        , m_scope(scope)
        , m_constructor(std::move(constructor))
    {
    }

    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

    const QString &key() const { return m_key; }
    Scope scope() const { return m_scope; }

    /** Replaces the constructor; for a key whose implementation the app supplies at start-up. */
    void setConstructor(Constructor constructor)
    {
        QMutexLocker locker(&m_lock);
        m_constructor = std::move(constructor);
        m_shared.reset();
        m_singleton.reset();
    }

    std::shared_ptr<T> resolve()
    {
        QMutexLocker locker(&m_lock);
        switch (m_scope) {
        case Scope::Unique:
            return m_constructor();
        case Scope::Shared:
            if (auto existing = m_shared.lock())
                return existing;
            {
                auto created = m_constructor();
                m_shared = created;
                return created;
            }
        case Scope::Singleton:
            if (!m_singleton)
                m_singleton = m_constructor();
            return m_singleton;
        }
        return nullptr;
    }

private:
    QRecursiveMutex &m_lock;
    QString m_key;
    Scope m_scope;
    Constructor m_constructor;
    std::weak_ptr<T> m_shared;
    std::shared_ptr<T> m_singleton;
};

} // namespace plumbrook
