#pragma once

#include <QByteArray>
#include <QtQuickTest/quicktest.h>

#include <vector>

namespace plumbrook::test {

/**
 * Runs the Qt Quick Test files (tst_*.qml) of `folder` inside a GoogleTest case, on the shared
 * main's application; `setup` may have the slots quick_test_main_with_setup calls
 * (qmlEngineAvailable, ...). Returns the number of failed QML test functions, 0 when all passed.
 * Needs Qt6::QuickTest.
 */
inline int runQuickTests(const char *name, const char *folder, QObject *setup = nullptr)
{
    QByteArray program(name);
    QByteArray input("-input");
    QByteArray path(folder);
    std::vector<char *> arguments{program.data(), input.data(), path.data(), nullptr};
    return quick_test_main_with_setup(int(arguments.size()) - 1, arguments.data(), name, folder, setup);
}

} // namespace plumbrook::test
