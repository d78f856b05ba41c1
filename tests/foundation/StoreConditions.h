#pragma once

#include "TestSupport.h"

#include "platform/store/ObjectStore.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <memory>

namespace plumbrook::test {

/**
 * A store that is slow on purpose: while the gate is closed the store thread waits inside one
 * piece of work, so everything posted meanwhile queues behind it, in the order it was posted.
 */
class StoreGate
{
public:
    explicit StoreGate(ObjectStore &store)
    {
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> inside = entered->get_future();
        store.perform([entered, opened = m_opened.get_future().share()](StoreConnection &) {
            entered->set_value();
            opened.wait();
        });
        inside.wait();
    }
    ~StoreGate() { open(); }
    StoreGate(const StoreGate &) = delete;
    StoreGate &operator=(const StoreGate &) = delete;

    void open()
    {
        if (!m_isOpen)
            m_opened.set_value();
        m_isOpen = true;
    }

private:
    std::promise<void> m_opened;
    bool m_isOpen = false;
};

/** Another program on the store's file that holds its write lock until released. */
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString &filePath)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(filePath).constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_handle);
    }
    ~StoreWriteLock()
    {
        release();
        sqlite3_close(m_handle);
    }
    StoreWriteLock(const StoreWriteLock &) = delete;
    StoreWriteLock &operator=(const StoreWriteLock &) = delete;

    void release()
    {
        if (sqlite3_get_autocommit(m_handle) == 0)
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_handle = nullptr;
};

/** How long the store waits for another program's lock before it fails as busy. */
inline void setBusyTimeout(ObjectStore &store, std::chrono::milliseconds timeout)
{
    await(store.perform([timeout](StoreConnection &connection) { sqlite3_busy_timeout(connection.handle(), int(timeout.count())); }));
}

/**
 * Caps the store at the pages it has (`full`), as a full disk would, or lifts the cap. A write
 * that needs a new page then fails as full.
 */
inline void setStoreFull(ObjectStore &store, bool full)
{
    await(store.perform([full](StoreConnection &connection) {
        qint64 pages = 1'000'000'000;
        if (full) {
            Statement count = connection.prepare("PRAGMA page_count");
            count.step();
            pages = count.integer(0);
        }
        const QByteArray sql = "PRAGMA max_page_count = " + QByteArray::number(pages);
        sqlite3_exec(connection.handle(), sql.constData(), nullptr, nullptr, nullptr);
    }));
}

} // namespace plumbrook::test
