#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plumbrook::fuzz {

/**
 * The fuzz targets' one folder: fresh, private, removed at exit, with PLUMBROOK_HOME pointing
 * inside it before any of the app's code runs, so that nothing a target calls can reach a real
 * state folder. Made by LLVMFuzzerInitialize, with a core application for what needs one.
 */
class Scratch
{
public:
    static Scratch &instance()
    {
        static Scratch scratch;
        return scratch;
    }

    /** `name` in the scratch folder holding exactly `bytes`. */
    QString write(const QString &name, const std::uint8_t *data, std::size_t size) const
    {
        const QString path = file(name);
        // A new file each time: ext4 flushes a file truncated and written again when it is closed.
        QFile::remove(path);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            fail("cannot write the input to the scratch folder");
        return path;
    }

    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }

private:
    Scratch()
    {
        if (!m_dir.isValid())
            fail("no scratch folder");
        const QString home = m_dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        qputenv("PLUMBROOK_HOME", QFile::encodeName(home));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "plumbrook_fuzz";
        static char *argv[] = {name, nullptr};
        // Never destroyed: the fuzzer leaves through exit(), after the thread storage that the
        // application's destructor would use.
        static QCoreApplication *app = new QCoreApplication(argc, argv);
        Q_UNUSED(app);
    }

    QTemporaryDir m_dir;
};

inline void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace plumbrook::fuzz
