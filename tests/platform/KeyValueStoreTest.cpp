#include "TestSupport.h"

#include "platform/keyvalue/KeyValueStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(KeyValueStore, ValuesKeepTheirKindAcrossReloads)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    {
        KeyValueStore store(path);
        store.set(QStringLiteral("flag"), true);
        store.set(QStringLiteral("count"), qint64(1) << 40);
        store.set(QStringLiteral("name"), QStringLiteral("modern"));
        store.set(QStringLiteral("blob"), QByteArray("{\"a\":1}\0\xff", 10));
        store.set(QStringLiteral("width"), 7.5);
        store.set(QStringLiteral("whole"), 10.0);
    }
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
    EXPECT_EQ(KeyValueStore(path).object(QStringLiteral("name")), std::nullopt);
}

TEST(KeyValueStore, EntriesItCannotReadSurviveASaveUntilTheirKeyIsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    const QJsonObject unknownKind{{QStringLiteral("type"), QStringLiteral("date")}, {QStringLiteral("value"), 1.5e12}};
    const QJsonObject wrongValue{{QStringLiteral("type"), QStringLiteral("bool")}, {QStringLiteral("value"), QStringLiteral("yes")}};
    const QJsonObject notAnEntry{{QStringLiteral("colour"), QStringLiteral("#ff0000ff")}};
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("lastOpened"), unknownKind},
                                             {QStringLiteral("flag"), wrongValue},
                                             {QStringLiteral("odd"), notAnEntry},
                                             {QStringLiteral("gone"), notAnEntry}})
                       .toJson());
    }
    const auto stored = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    {
        KeyValueStore store(path);
        EXPECT_EQ(store.object(QStringLiteral("lastOpened")), std::nullopt);
        EXPECT_EQ(store.boolValue(QStringLiteral("flag")), std::nullopt);
        ASSERT_TRUE(store.set(QStringLiteral("name"), QStringLiteral("modern")));
        ASSERT_TRUE(store.remove(QStringLiteral("gone")));
    }
    QJsonObject after = stored();
    EXPECT_EQ(after.value(QStringLiteral("lastOpened")), unknownKind);
    EXPECT_EQ(after.value(QStringLiteral("flag")), wrongValue);
    EXPECT_EQ(after.value(QStringLiteral("odd")), notAnEntry);
    EXPECT_FALSE(after.contains(QStringLiteral("gone"))) << "removing a key removes what it held";

    KeyValueStore reloaded(path);
    ASSERT_TRUE(reloaded.set(QStringLiteral("flag"), true));
    EXPECT_EQ(KeyValueStore(path).boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(stored().value(QStringLiteral("lastOpened")), unknownKind);
}

TEST(KeyValueStore, AnUnreadableFileStartsEmptyAndIsKeptAside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    KeyValueStore store(path);
    EXPECT_EQ(store.object(QStringLiteral("anything")), std::nullopt);
    QFile aside(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{ not json"));

    store.set(QStringLiteral("flag"), false);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(written.readAll()).isObject());
}

} // namespace
} // namespace plumbrook
