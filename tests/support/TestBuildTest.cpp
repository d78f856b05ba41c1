// The test build itself: the shared main, the rerun of a test on the same home, each case's time
// limit in a binary run whole, Q_ASSERTs that are checked, CTest properties that reach every test as
// they were given, and a fuzz run that fails rather than passing when it cannot run.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(TestMain, EachProcessHasAFreshHomeThatARerunShares)
{
    const QString marker = test::home() + QStringLiteral("/first-process");
    if (test::isRerun()) {
        EXPECT_TRUE(QFile::exists(marker)) << "the rerun did not get the first process's home";
        return;
    }
    ASSERT_FALSE(test::home().isEmpty());
    EXPECT_TRUE(QDir(test::home()).isEmpty()) << "the home was not fresh";
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(test::rerunOnSameHome(), 0);
}

// A binary run whole keeps each case's time limit: a case over it ends the run and is named.
TEST(TestMain, ACaseOverItsTimeLimitEndsTheRunAndIsNamed)
{
    if (qEnvironmentVariableIsSet("PLUMBROOK_TEST_OVERRUN")) {
        QThread::sleep(60);
        return;
    }
    QProcess overrun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLUMBROOK_TEST_OVERRUN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PLUMBROOK_TEST_CASE_TIMEOUT"), QStringLiteral("1"));
    overrun.setProcessEnvironment(environment);
    overrun.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TestMain.ACaseOverItsTimeLimitEndsTheRunAndIsNamed")});
    ASSERT_TRUE(overrun.waitForFinished(50000)) << "the case ran on past its limit";
    EXPECT_EQ(overrun.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(overrun.exitCode(), 0);
    EXPECT_TRUE(overrun.readAllStandardError().contains(
        "TestMain.ACaseOverItsTimeLimitEndsTheRunAndIsNamed did not finish within 1 s"));
}

TEST(TestMainDeathTest, QAssertIsChecked)
{
    // Not a constant, so that the check cannot be folded away.
    const qsizetype two = QCoreApplication::arguments().size() + 2 - QCoreApplication::arguments().size();
    EXPECT_DEATH(Q_ASSERT(two == 3), "ASSERT");
}

/** Name -> properties (name -> value) of every test CTest knows in this build. */
QHash<QString, QJsonObject> ctestProperties()
{
    QProcess ctest;
    ctest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ctest.start(QStringLiteral(PLUMBROOK_CTEST_COMMAND),
                {QStringLiteral("--test-dir"), QStringLiteral(PLUMBROOK_BINARY_DIR), QStringLiteral("--show-only=json-v1")});
    if (!ctest.waitForFinished(60000) || ctest.exitCode() != 0)
        return {};
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value(QStringLiteral("tests")).toArray();
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &test : tests) {
        QJsonObject properties;
        for (const QJsonValue &property : test.toObject().value(QStringLiteral("properties")).toArray())
            properties.insert(property[QStringLiteral("name")].toString(), property[QStringLiteral("value")]);
        byName.insert(test[QStringLiteral("name")].toString(), properties);
    }
    return byName;
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

bool hasVariable(const QStringList &environment, const QString &name)
{
    return std::any_of(environment.begin(), environment.end(),
                       [&name](const QString &entry) { return entry.startsWith(name + QLatin1Char('=')); });
}

TEST(CTestProperties, EveryTestHasItsLabelsTimeoutAndEnvironment)
{
    const QHash<QString, QJsonObject> tests = ctestProperties();
    // Each case on its own, or each binary whole.
    ASSERT_TRUE(tests.contains(QStringLiteral(PLUMBROOK_THIS_TEST_IN_CTEST))) << "ctest did not list this build's tests";

    const QStringList kinds = {QStringLiteral("unit"), QStringLiteral("ui"), QStringLiteral("integration")};
    for (auto it = tests.cbegin(); it != tests.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QStringList labels = strings(it->value(QStringLiteral("LABELS")));
        const QStringList environment = strings(it->value(QStringLiteral("ENVIRONMENT")));
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&kinds](const QString &l) { return kinds.contains(l); }))
            << labels.join(QLatin1Char(',')).toStdString();
        EXPECT_GT(it->value(QStringLiteral("TIMEOUT")).toDouble(), 0);
        EXPECT_TRUE(environment.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
#ifndef PLUMBROOK_TEST_EACH_CASE
        // Run whole, a binary's cases each keep their time limit.
        EXPECT_TRUE(hasVariable(environment, QStringLiteral("PLUMBROOK_TEST_CASE_TIMEOUT")));
#endif
        if (labels.contains(QStringLiteral("sanitized"))) {
            for (const char *variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
                EXPECT_TRUE(hasVariable(environment, QString::fromLatin1(variable))) << variable;
        } else {
#ifdef PLUMBROOK_SANITIZED_TREE
            ADD_FAILURE() << "a test of the sanitized tree without the sanitized label";
#endif
        }
    }
}

// The fuzz run cannot pass by not running: without clang++ on the PATH it fails and says why.
TEST(Tooling, TheFuzzScriptFailsWhenClangIsMissing)
{
    // Every program on the PATH but clang++, through links in a folder of their own.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const QFileInfoList programs = QDir(folder).entryInfoList(QDir::Files | QDir::Executable);
        for (const QFileInfo &program : programs) {
            if (program.fileName() != QLatin1String("clang++"))
                QFile::link(program.absoluteFilePath(), tools.filePath(program.fileName()));
        }
    }
    ASSERT_FALSE(QFile::exists(tools.filePath(QStringLiteral("clang++"))));
    ASSERT_TRUE(QFile::exists(tools.filePath(QStringLiteral("bash"))));

    QProcess fuzz;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools.path());
    fuzz.setProcessEnvironment(environment);
    fuzz.start(tools.filePath(QStringLiteral("bash")), {QStringLiteral(PLUMBROOK_SOURCE_DIR "/scripts/fuzz"), QStringLiteral("1")});
    ASSERT_TRUE(fuzz.waitForFinished(60000));
    EXPECT_EQ(fuzz.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(fuzz.exitCode(), 0);
    EXPECT_TRUE(fuzz.readAllStandardError().contains("clang++ is not installed"));
}

} // namespace
} // namespace plumbrook
