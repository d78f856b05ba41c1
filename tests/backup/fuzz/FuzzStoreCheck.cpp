// Feeds arbitrary bytes, as the store file of a picked archive, to the check the restore runs
// on it before anything is replaced. The file is staged in the fuzzer's own scratch folder,
// with PLUMBROOK_HOME inside it, so the check never reaches a real state. Crashes, undefined
// behaviour, leaks and hangs are the findings.

#include "FuzzScratch.h"

#include "backup/StoreCopy.h"

using namespace plumbrook;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::ignoreMessages);
    fuzz::Scratch::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString staged = fuzz::Scratch::instance().write(QStringLiteral("Tarnwick.sqlite"), data, size);
    (void)StoreCopy::validate(staged);
    return 0;
}
