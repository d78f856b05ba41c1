#include "platform/files/WholeFileLeftovers.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <ctime>
#include <unistd.h>

namespace plumbrook {

namespace {

constexpr char temporaryPrefix[] = ".plumbrook-write.";

} // namespace

QByteArray temporaryNameFor(const QByteArray &target)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype nameStart = target.lastIndexOf('/') + 1;
    QByteArray name = target.left(nameStart) + temporaryPrefix + target.mid(nameStart) + '.';
    QRandomGenerator *random = QRandomGenerator::global();
    for (int i = 0; i < 6; ++i)
        name += letters[random->bounded(int(sizeof(letters) - 1))];
    return name;
}

bool isTemporaryName(const QString &fileName)
{
    static const QRegularExpression temporary(
        QStringLiteral("^") + QRegularExpression::escape(QLatin1String(temporaryPrefix)) + QStringLiteral(".+\\.[A-Za-z0-9]{6}$"));
    return temporary.match(fileName).hasMatch();
}

QString earlierTemporaryTarget(const QString &fileName)
{
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = temporary.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

namespace {

/** The start time from /proc/self/stat (clock ticks since boot), or none where there is none. */
QDateTime startTimeFromProc()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces: the fields are counted after its end.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // Field 22 of the line, starttime, is the 20th after the name.
    constexpr qsizetype startTimeField = 19;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    bool number = false;
    const qulonglong ticks = fields.size() > startTimeField ? fields.at(startTimeField).toULongLong(&number) : 0;
    timespec sinceBoot {};
    if (!number || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return {};
    const qint64 startedMs = qint64(ticks) * 1000 / ticksPerSecond;
    const qint64 nowMs = qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000;
    // Read against the boot clock: if the system counts the start on a clock that stops in
    // suspend, the start comes out earlier than it was, never later.
    return QDateTime::currentDateTimeUtc().addMSecs(-(nowMs - startedMs));
}

} // namespace

QDateTime processStartTime()
{
    static const QDateTime started = [] {
        const QDateTime firstCall = QDateTime::currentDateTimeUtc();
        const QDateTime fromSystem = startTimeFromProc();
        return fromSystem.isValid() && fromSystem < firstCall ? fromSystem : firstCall;
    }();
    return started;
}

} // namespace plumbrook
