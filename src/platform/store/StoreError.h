#pragma once

#include <QString>

#include <stdexcept>

namespace plumbrook {

/**
 * A failure reported by SQLite. Thrown only on the store thread, by StoreConnection and
 * Statement; callers catch it inside their perform() work and turn it into a result.
 */
class StoreError : public std::runtime_error
{
public:
    StoreError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    {
    }

    int code() const { return m_code; }
    const QString &message() const { return m_message; }

    /** Another connection holds the lock the work needed (SQLite's busy or locked). */
    bool isBusy() const;
    /** The disk, or the store's own size limit, has no room for the work (SQLite's full). */
    bool isFull() const;

private:
    int m_code;
    QString m_message;
};

} // namespace plumbrook
