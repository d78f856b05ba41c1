// Runs one restore or backup in a home and stops the process dead in the middle, as a crash or
// a kill would.
//   swap_child <home> <archive> <step>: at a given step of the restore's swap. Exits 0 when the
//     restore finished before that step, 1 when it failed.
//   swap_child <home> backup: once the archive's write has a file of its own in the archive's
//     folder. Exits 1 when the backup finished or failed first.
#include "BackupTestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

int killBackup(const QString &path)
{
    plumbrook::test::BackupTestHome home(path);
    const QString folder = home.locations().archiveFolder();
    const auto entries = [&folder] { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList before = entries();
    auto service = home.service();
    service->setWorkerHook([&](const QString &) {
        // The archive is written while the files are read: wait for its file, then die.
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(5)) {
            const QStringList now = entries();
            if (std::any_of(now.cbegin(), now.cend(), [&before](const QString &name) { return !before.contains(name); }))
                std::_Exit(9);
        }
    });
    (void)service->generateBackup();
    home.closeStore();
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[2]) == "backup")
        return killBackup(QString::fromLocal8Bit(argv[1]));
    if (argc != 4)
        return 2;
    const int killAt = QByteArray(argv[3]).toInt();
    plumbrook::test::BackupTestHome home(QString::fromLocal8Bit(argv[1]));
    auto service = home.service();
    service->setSwapHook([killAt](int step) {
        if (step == killAt)
            std::_Exit(9);
    });
    const bool restored = bool(service->restoreBackup(QString::fromLocal8Bit(argv[2])));
    home.closeStore();
    return restored ? 0 : 1;
}
