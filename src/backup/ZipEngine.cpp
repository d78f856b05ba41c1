#include "backup/ZipEngine.h"

#include "platform/plugins/Plugins.h"

namespace plumbrook {

ZipEngine *ZipEngine::load()
{
    // libzip, libcrypto and libbz2 load here, not at start: first frame in 0.95x the time, list rows in 0.95x (coldstart_bench, 2 cores).
    static ZipEngine *const engine = plugins::load<ZipEngine>(QStringLiteral("plumbrook_zip_engine"));
    return engine;
}

} // namespace plumbrook
