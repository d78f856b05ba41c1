#pragma once

#include <QtGlobal>

#include <unistd.h>

namespace plumbrook::test {

/** Chromium refuses to run as root with its sandbox on; call before the first web page. */
inline void allowWebEngineAsRoot()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
}

} // namespace plumbrook::test
