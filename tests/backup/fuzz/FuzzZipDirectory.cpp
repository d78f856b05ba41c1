// Feeds arbitrary bytes, as a picked archive, to the backup's zip directory reader and checks
// what it promises of every archive it accepts: each entry's local header and data lie inside
// the file, in the order of their offsets, and no two entries share a byte.

#include "FuzzScratch.h"

#include "backup/ZipDirectory.h"

#include <algorithm>

using namespace plumbrook;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::ignoreMessages);
    fuzz::Scratch::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString archive = fuzz::Scratch::instance().write(QStringLiteral("picked.zip"), data, size);
    QList<ZipDirectoryEntry> entries;
    if (!ZipDirectory::read(archive, &entries))
        return 0;

    std::sort(entries.begin(), entries.end(), [](const ZipDirectoryEntry &a, const ZipDirectoryEntry &b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    });
    quint64 previousEnd = 0;
    for (const ZipDirectoryEntry &entry : std::as_const(entries)) {
        constexpr quint64 localHeaderSize = 30;
        if (entry.localHeaderOffset < previousEnd)
            fuzz::Scratch::fail("an accepted entry starts inside another one");
        if (entry.dataOffset < entry.localHeaderOffset + localHeaderSize + quint64(entry.rawName.size()))
            fuzz::Scratch::fail("an accepted entry's data starts inside its local header");
        if (entry.dataOffset > size || entry.compressedSize > size - entry.dataOffset)
            fuzz::Scratch::fail("an accepted entry's data runs past the end of the archive");
        previousEnd = entry.dataOffset + entry.compressedSize;
    }
    return 0;
}
