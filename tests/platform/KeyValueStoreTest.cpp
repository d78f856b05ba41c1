/*
 * Tests KeyValueStore, which keeps typed values in a JSON file where each key maps to an object
 * with a type and a value, as the hand-written files here show. The cases cover each kind reading
 * back only as itself, write-through on every change, keeping entries it cannot read, setting
 * damaged files aside, replacing a link rather than writing through it, keeping the file whole
 * when a write fails, replace with observers, and the static toJson and fromJson. Results are
 * checked by opening a new store or reading the raw file.
 */
#include "TestSupport.h"

#include "platform/keyvalue/KeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace plumbrook {
namespace {

TEST(KeyValueStore, ValuesKeepTheirKindAcrossReloads)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    {
        KeyValueStore store(path);
        store.set(QStringLiteral("flag"), true);
        // 2^40 = 1099511627776 is beyond 32 bits, so any narrowing on the way to disk and back
        // would show.
        store.set(QStringLiteral("count"), qint64(1) << 40);
        store.set(QStringLiteral("name"), QStringLiteral("modern"));
        // The explicit length keeps the bytes from the embedded NUL onward, which a C-string
        // constructor would drop; the JSON-looking prefix must still come back as plain bytes.
        store.set(QStringLiteral("blob"), QByteArray("{\"a\":1}\0\xff", 10));
        store.set(QStringLiteral("width"), 7.5);
        store.set(QStringLiteral("whole"), 10.0);
    }
    // The first store was destroyed at the closing brace, so every value below comes from the
    // file.
    KeyValueStore reloaded(path);
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(reloaded.integerValue(QStringLiteral("count")), qint64(1) << 40);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("name")), QStringLiteral("modern"));
    EXPECT_EQ(reloaded.dataValue(QStringLiteral("blob")), QByteArray("{\"a\":1}\0\xff", 10));
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("width")), 7.5);
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("whole")), 10.0) << "a whole number stays a floating-point one";

    // A value is only ever read as its own kind.
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reloaded.dataValue(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reloaded.integerValue(QStringLiteral("whole")), std::nullopt);
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("missing")), std::nullopt);
}

TEST(KeyValueStore, RemovingAKeyIsWrittenThrough)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    KeyValueStore store(path);
    store.set(QStringLiteral("name"), QStringLiteral("modern"));
    store.remove(QStringLiteral("name"));
    // A fresh store on the same path reads the file, so the removal must already be on disk
    // without any explicit save.
    EXPECT_EQ(KeyValueStore(path).object(QStringLiteral("name")), std::nullopt);
}

TEST(KeyValueStore, EntriesItCannotReadSurviveASaveUntilTheirKeyIsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    // Three unreadable shapes: an unknown type, a value of the wrong kind for its type, and an
    // object with no type or value.
    const QJsonObject unknownKind{{QStringLiteral("type"), QStringLiteral("date")}, {QStringLiteral("value"), 1.5e12}};
    const QJsonObject wrongValue{{QStringLiteral("type"), QStringLiteral("bool")}, {QStringLiteral("value"), QStringLiteral("yes")}};
    const QJsonObject notAnEntry{{QStringLiteral("colour"), QStringLiteral("#ff0000ff")}};
    // Numbers that no 64-bit integer holds: never read as some other number.
    const QJsonObject fraction{{QStringLiteral("type"), QStringLiteral("int")}, {QStringLiteral("value"), 1.5}};
    // 1e19 is above the largest 64-bit integer, 9223372036854775807, so clamping or wrapping it
    // would silently change it.
    const QJsonObject beyond{{QStringLiteral("type"), QStringLiteral("int")}, {QStringLiteral("value"), 1e19}};
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("lastOpened"), unknownKind},
                                             {QStringLiteral("flag"), wrongValue},
                                             {QStringLiteral("odd"), notAnEntry},
                                             {QStringLiteral("half"), fraction},
                                             {QStringLiteral("huge"), beyond},
                                             {QStringLiteral("gone"), notAnEntry}})
                       .toJson());
    }
    // Reads the raw file past the store, to see exactly what a save kept.
    const auto stored = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    {
        KeyValueStore store(path);
        EXPECT_EQ(store.object(QStringLiteral("lastOpened")), std::nullopt);
        EXPECT_EQ(store.boolValue(QStringLiteral("flag")), std::nullopt);
        EXPECT_EQ(store.object(QStringLiteral("half")), std::nullopt);
        EXPECT_EQ(store.object(QStringLiteral("huge")), std::nullopt);
        // This set forces a save, the point where unreadable entries could be lost; the remove
        // below saves as well.
        ASSERT_TRUE(store.set(QStringLiteral("name"), QStringLiteral("modern")));
        ASSERT_TRUE(store.remove(QStringLiteral("gone")));
        QStringList keys = store.keys();
        keys.sort();
        EXPECT_EQ(keys, QStringList({QStringLiteral("flag"), QStringLiteral("half"), QStringLiteral("huge"),
                                     QStringLiteral("lastOpened"), QStringLiteral("name"), QStringLiteral("odd")}))
            << "the unreadable entries are keys too";
    }
    // Each entry the store could not read comes back equal as JSON, neither rewritten nor dropped.
    QJsonObject after = stored();
    EXPECT_EQ(after.value(QStringLiteral("lastOpened")), unknownKind);
    EXPECT_EQ(after.value(QStringLiteral("flag")), wrongValue);
    EXPECT_EQ(after.value(QStringLiteral("odd")), notAnEntry);
    EXPECT_EQ(after.value(QStringLiteral("half")), fraction);
    EXPECT_EQ(after.value(QStringLiteral("huge")), beyond);
    EXPECT_FALSE(after.contains(QStringLiteral("gone"))) << "removing a key removes what it held";

    KeyValueStore reloaded(path);
    // Writing a key that held an unreadable entry replaces it with the new value, while the other
    // unreadable entries stay.
    ASSERT_TRUE(reloaded.set(QStringLiteral("flag"), true));
    EXPECT_EQ(KeyValueStore(path).boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(stored().value(QStringLiteral("lastOpened")), unknownKind);
}

TEST(KeyValueStore, AnUnreadableFileStartsEmptyAndEachOneIsKeptAside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    const auto write = [&path](const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    const auto read = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };

    write("{ not json");
    KeyValueStore store(path);
    EXPECT_EQ(store.object(QStringLiteral("anything")), std::nullopt);
    // The damaged bytes are kept beside the file under the .unreadable suffix, and the store
    // starts empty.
    EXPECT_EQ(read(path + QStringLiteral(".unreadable")), QByteArray("{ not json"));
    store.set(QStringLiteral("flag"), false);
    // The next write replaces the damaged content with a valid JSON object.
    EXPECT_TRUE(QJsonDocument::fromJson(read(path)).isObject());

    // A second damaged file does not take the first one's place.
    write("[1, 2");
    // Constructing a store is what sets a damaged file aside; each later one takes the next free
    // suffix, -2 then -3, instead of overwriting the first copy.
    EXPECT_EQ(KeyValueStore(path).object(QStringLiteral("flag")), std::nullopt);
    write("\xff\xfe");
    KeyValueStore(path).object(QStringLiteral("flag"));
    EXPECT_EQ(read(path + QStringLiteral(".unreadable")), QByteArray("{ not json"));
    EXPECT_EQ(read(path + QStringLiteral(".unreadable-2")), QByteArray("[1, 2"));
    EXPECT_EQ(read(path + QStringLiteral(".unreadable-3")), QByteArray("\xff\xfe"));
}

TEST(KeyValueStore, AnUnreadableFileIsSetAsideOnceAndNothingGrowsFromLaunchToLaunch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    // 1048576 bytes of 0x01 after an opened object, so the file can never parse.
    const QByteArray damaged = QByteArray("{\"name\": ") + QByteArray(1 << 20, '\x01');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // After the first launch the folder holds only the .unreadable copy, so the damaged file was
    // moved rather than copied; later launches find no file, start empty and add neither a second
    // copy nor a -2.
    for (int launch = 1; launch <= 4; ++launch) {
        SCOPED_TRACE(launch);
        EXPECT_TRUE(KeyValueStore(path).keys().isEmpty());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.json.unreadable")});
        QFile aside(path + QStringLiteral(".unreadable"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), damaged);
    }
}

TEST(KeyValueStore, ALinkInPlaceOfTheFileIsReadButNeverWrittenThrough)
{
    struct Case
    {
        const char *name;
        QByteArray outsideContent;
        /** What the store reads through the link. */
        std::optional<QString> readName;
    };
    const QList<Case> cases = {
        {"a link to settings kept elsewhere", R"({"name": {"type": "string", "value": "modern"}})", QStringLiteral("modern")},
        {"a link to a file that is not JSON", "my notes, not settings", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("settings.json"));
        {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.outsideContent);
        }
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        ASSERT_TRUE(QFile::link(outside, path));

        KeyValueStore store(path);
        // The store reads through the link, so the outside name is seen when that file is valid
        // JSON and nothing is seen when it is not.
        EXPECT_EQ(store.stringValue(QStringLiteral("name")), c.readName);
        // The set must succeed in both cases, even when the linked file could not be read as
        // settings.
        ASSERT_TRUE(store.set(QStringLiteral("flag"), true));

        // The outside file keeps its exact bytes and nothing, not even a .unreadable copy, appears
        // beside it; path itself is now a regular file.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.outsideContent);
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        // The reload reads the new regular file, which carries the new flag and any value that was
        // read through the link.
        KeyValueStore reloaded(path);
        EXPECT_EQ(reloaded.boolValue(QStringLiteral("flag")), true);
        EXPECT_EQ(reloaded.stringValue(QStringLiteral("name")), c.readName);
    }
}

TEST(KeyValueStore, AWriteThatRunsOutOfRoomLeavesTheFileWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    KeyValueStore store(path);
    ASSERT_TRUE(store.set(QStringLiteral("name"), QStringLiteral("modern")));
    const QByteArray before = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    {
        // Room for part of the file only: the rest fails when the last bytes are flushed.
        test::FileSizeLimit limit(16);
        // The set reports failure rather than leaving a truncated file in place.
        EXPECT_FALSE(store.set(QStringLiteral("name"), QStringLiteral("compact")));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The in-memory value matches the file again, so a failed set does not keep its change.
    EXPECT_EQ(store.stringValue(QStringLiteral("name")), QStringLiteral("modern"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.json")})
        << "nothing half-written is left behind";
}

TEST(KeyValueStore, AWriteThatFailsKeepsWhatTheFileHolds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    KeyValueStore store(path);
    ASSERT_TRUE(store.set(QStringLiteral("name"), QStringLiteral("modern")));
    ASSERT_TRUE(store.set(QStringLiteral("flag"), true));

    // A folder where the file must go: nothing can be written there (even by root).
    const QString aside = folder.filePath(QStringLiteral("defaults.json.kept"));
    // The real file is moved aside and brought back later, so the store's earlier content is not
    // lost.
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkdir(path));

    // Each change fails and is not kept in memory, as the reads below show.
    EXPECT_FALSE(store.set(QStringLiteral("name"), QStringLiteral("compact")));
    EXPECT_FALSE(store.set(QStringLiteral("count"), qint64(3)));
    EXPECT_FALSE(store.remove(QStringLiteral("flag")));
    EXPECT_EQ(store.stringValue(QStringLiteral("name")), QStringLiteral("modern"));
    EXPECT_EQ(store.integerValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(store.boolValue(QStringLiteral("flag")), true);
    EXPECT_TRUE(store.remove(QStringLiteral("never stored"))) << "nothing to write";

    // Once it can be written again, the unsaved changes do not come back with the next one.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(aside, path));
    // The first write that succeeds afterwards must not carry the failed changes along.
    ASSERT_TRUE(store.set(QStringLiteral("other"), QStringLiteral("x")));
    KeyValueStore reloaded(path);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("name")), QStringLiteral("modern"));
    EXPECT_EQ(reloaded.integerValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("flag")), true);
}

TEST(KeyValueStore, ReplacingKeysIsOneWriteThatLiveObserversHearOfOnTheirOwnThread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"name": {"type": "date", "value": 1}, "kept": {"type": "bool", "value": true}})");
    }
    KeyValueStore store(path);
    ASSERT_TRUE(store.set(QStringLiteral("gone"), qint64(3)));

    QObject observer;
    QList<Qt::HANDLE> calledOn;
    // The callback is tied to observer and is expected once, on this thread, even though replace
    // runs on another.
    store.observeReplaced(&observer, [&calledOn] { calledOn.append(QThread::currentThreadId()); });
    auto dropped = std::make_unique<QObject>();
    int droppedCalls = 0;
    store.observeReplaced(dropped.get(), [&droppedCalls] { ++droppedCalls; });
    // dropped is destroyed before the replace, so its callback must never run.
    dropped.reset();

    bool replaced = false;
    // unlisted is in values but not in the key list, so it must not be written; gone is listed
    // with no value, so it is removed; name overwrites the unreadable date entry.
    const QHash<QString, KeyValueStore::Value> values{{QStringLiteral("name"), QStringLiteral("compact")},
                                                      {QStringLiteral("unlisted"), true}};
    // replace runs on a separate std::thread that is joined before any check, so the store is used
    // from two threads in turn.
    std::thread other([&] { replaced = store.replace({QStringLiteral("name"), QStringLiteral("gone")}, values); });
    other.join();
    ASSERT_TRUE(replaced);
    // Listed keys take the new values or go; the rest stay; only listed keys are written.
    const QHash<QString, KeyValueStore::Value> expected{{QStringLiteral("name"), QStringLiteral("compact")},
                                                        {QStringLiteral("kept"), true}};
    const QStringList asked{QStringLiteral("name"), QStringLiteral("kept"), QStringLiteral("gone"), QStringLiteral("unlisted")};
    // values returns only keys that are present, so gone and unlisted are absent; the second check
    // finds the same on disk.
    EXPECT_EQ(store.values(asked), expected);
    EXPECT_EQ(KeyValueStore(path).values(asked), expected);
    // The notification is not there at once; the test waits for it on the thread where observer
    // lives.
    ASSERT_TRUE(test::waitUntil([&] { return !calledOn.isEmpty(); }));
    EXPECT_EQ(calledOn, QList<Qt::HANDLE>{QThread::currentThreadId()});
    EXPECT_EQ(droppedCalls, 0);
}

TEST(KeyValueStore, AReplaceThatCannotBeWrittenChangesNothing)
{
    QTemporaryDir folder;
    // Its folder is a file: nothing can be written there.
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KeyValueStore store(folder.filePath(QStringLiteral("blocker/defaults.json")));
    QObject observer;
    int calls = 0;
    store.observeReplaced(&observer, [&calls] { ++calls; });
    EXPECT_FALSE(store.replace({QStringLiteral("name")}, {{QStringLiteral("name"), QStringLiteral("compact")}}));
    EXPECT_EQ(store.object(QStringLiteral("name")), std::nullopt);
    // Processing events gives a queued notification its chance to arrive; none may.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(KeyValueStore, ValuesTravelAsTheFilesOwnFormat)
{
    const QHash<QString, KeyValueStore::Value> values{{QStringLiteral("flag"), false},
                                                      {QStringLiteral("count"), qint64(7)},
                                                      {QStringLiteral("name"), QStringLiteral("modern")},
                                                      {QStringLiteral("blob"), QByteArray("\0\xff", 2)}};
    // A round trip through toJson and fromJson gives back an equal hash for all four kinds,
    // including bytes holding a NUL and 0xff.
    EXPECT_EQ(KeyValueStore::fromJson(KeyValueStore::toJson(values)), values);
    // A document whose only entry is unreadable gives an empty hash, not nullopt; nullopt is for
    // input that is not a JSON object.
    EXPECT_EQ(KeyValueStore::fromJson(R"({"later": {"type": "date", "value": 1}})"), (QHash<QString, KeyValueStore::Value>{}));
    // What is left out is named, so that a caller can tell a missing key from an unreadable one.
    QStringList unreadable;
    // Three unreadable entries: an unknown type, a data value with characters outside base64, and
    // a string type holding a number; only kept survives.
    const auto read = KeyValueStore::fromJson(R"({"later": {"type": "date", "value": 1}, "blob": {"type": "data", "value": "!!!notbase64"},
                                                  "name": {"type": "string", "value": 5}, "kept": {"type": "string", "value": "modern"}})",
                                              &unreadable);
    EXPECT_EQ(read, (QHash<QString, KeyValueStore::Value>{{QStringLiteral("kept"), QStringLiteral("modern")}}));
    unreadable.sort();
    EXPECT_EQ(unreadable, (QStringList{QStringLiteral("blob"), QStringLiteral("later"), QStringLiteral("name")}));
    EXPECT_EQ(KeyValueStore::fromJson("[1, 2]"), std::nullopt);
    EXPECT_EQ(KeyValueStore::fromJson("not json"), std::nullopt);
}

} // namespace
} // namespace plumbrook
