// Runs one restore in a home and stops the process dead at a given step of the swap, as a
// crash or a kill would: swap_child <home> <archive> <step>. Exits 0 when the restore finished
// before that step, 1 when it failed.
#include "BackupTestHome.h"

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
