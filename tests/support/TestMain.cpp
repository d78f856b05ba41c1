#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test process runs offscreen on a fresh, private PLUMBROOK_HOME that is removed at exit,
// so test discovery works without a display and no test sees another's state.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("PLUMBROOK_HOME", QFile::encodeName(home.path()));

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Plumbrook"));
    QGuiApplication::setOrganizationName(QStringLiteral("Plumbrook"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
