/*
 * Builds zip archives byte by byte so that tests can make entries misstate their sizes, CRCs,
 * methods and offsets, reads archives back through libzip, and runs outside zip tools.
 * writeTestZip works in two passes: the first lays out local headers and data and keeps a Written
 * record per entry, and the second emits the central directory from those records in entry order,
 * then the end record. Entries that share data copy an earlier record, and an entry flagged
 * insidePrevious is embedded in the previous entry's data, with its record appended right after
 * that entry's record. rezipTools lists tool setups, and rezip adds each program's output
 * arguments and runs it through runTool, which copies standard output into the archive when the
 * tool streams.
 */
#include "TestZip.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace plumbrook::test {

namespace {

// Zip fields are little-endian, so each value is appended as sizeof(T) little-endian bytes;
// put<quint16>(out, 20) appends 0x14 0x00.
template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// What the first pass learns about an entry, so that the central directory can repeat it; offset
// is where the entry's local header starts in the archive.
struct Written
{
    quint64 offset = 0;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
    quint16 method = 0;
};

// The header is 30 fixed bytes followed by the name, with no extra field, which is what the offset
// arithmetic for embedded entries relies on.
QByteArray localHeader(const TestZipEntry &entry, const Written &written)
{
    QByteArray out;
    put<quint32>(out, 0x04034b50);
    put<quint16>(out, 20);
    put<quint16>(out, 0);
    put<quint16>(out, written.method);
    put<quint16>(out, 0);      // time
    put<quint16>(out, 0x5821); // 2024-01-01
    // Only the local header takes localCrc; the central record always carries the computed CRC.
    put<quint32>(out, entry.localCrc.value_or(written.crc));
    put<quint32>(out, quint32(written.compressed));
    put<quint32>(out, quint32(written.size));
    put<quint16>(out, quint16(entry.name.size()));
    put<quint16>(out, 0);
    out.append(entry.name);
    return out;
}

} // namespace

// Negative window bits give raw deflate with no zlib header or trailer, as zip method 8 holds it;
// sizing the buffer with deflateBound lets a single Z_FINISH call produce all the output, which is
// then trimmed to total_out.
QByteArray rawDeflate(const QByteArray &data, int level)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

void writeTestZip(const QString &path, const QList<TestZipEntry> &entries)
{
    QByteArray archive;
    QList<Written> written;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TestZipEntry &entry = entries.at(i);
        Written record;
        // The record is copied from an earlier index into written, which matches entry indices one
        // for one, so its offset names that entry's local header; only the declared size may
        // differ.
        if (entry.sharesDataOf) {
            record = written.at(*entry.sharesDataOf);
            record.size = entry.declaredSize.value_or(record.size);
            written.append(record);
            continue;
        }
        // An entry inside the previous one's data was written with it.
        if (entry.insidePrevious)
            continue;
        // When the next entry is flagged insidePrevious, its local header and payload are appended
        // to this entry's data and become part of it.
        const bool holdsNext = i + 1 < entries.size() && entries.at(i + 1).insidePrevious;
        QByteArray data = entry.data;
        QByteArray inner;
        Written innerRecord;
        if (holdsNext) {
            const TestZipEntry &next = entries.at(i + 1);
            innerRecord.method = next.stored ? 0 : Z_DEFLATED;
            const QByteArray payload = next.stored ? next.data : rawDeflate(next.data, Z_DEFAULT_COMPRESSION);
            // The CRC is taken over the uncompressed bytes, as zip requires, not over the payload.
            innerRecord.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(next.data.constData()), uInt(next.data.size())));
            innerRecord.compressed = quint64(payload.size());
            innerRecord.size = quint64(next.data.size());
            inner = localHeader(next, innerRecord) + payload;
            data += inner;
        }
        // An explicit method wins; otherwise the entry is stored when asked or when it holds the
        // next entry, so the inner header's bytes appear verbatim in the archive. Any method other
        // than deflate leaves the data uncompressed under that label.
        record.method = entry.method.value_or(entry.stored || holdsNext ? 0 : Z_DEFLATED);
        const QByteArray payload = record.method != Z_DEFLATED ? data : rawDeflate(data, Z_DEFAULT_COMPRESSION);
        record.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        // Declared sizes change only the header fields; the payload is always written in full.
        record.compressed = entry.declaredCompressedSize.value_or(quint64(payload.size()));
        record.size = entry.declaredSize.value_or(quint64(data.size()));
        record.offset = quint64(archive.size());
        archive += localHeader(entry, record);
        archive += payload;
        // Padding follows the payload and is counted in no size, so it only moves later offsets.
        archive += entry.padding;
        written.append(record);
        if (holdsNext) {
            // The inner header lies past the outer header (30 bytes plus the name) and the outer
            // entry's own data. With a 27-byte name and 42 bytes of text, that is 30 + 27 + 42 =
            // 99 bytes past the outer offset.
            innerRecord.offset = record.offset + 30 + quint64(entry.name.size()) + quint64(data.size() - inner.size());
            written.append(innerRecord);
        }
    }

    // The central directory starts right after the last entry's data and padding.
    const quint64 directoryOffset = quint64(archive.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TestZipEntry &entry = entries.at(i);
        // Indexing written by the entry position depends on the first pass having appended exactly
        // one record per entry.
        const Written &record = written.at(i);
        put<quint32>(archive, 0x02014b50);
        // Version made by comes from the entry, and its high byte is the host system; version
        // needed is 20.
        put<quint16>(archive, quint16(entry.versionMadeBy));
        put<quint16>(archive, 20);
        put<quint16>(archive, 0);
        put<quint16>(archive, record.method);
        put<quint16>(archive, 0);
        put<quint16>(archive, 0x5821);
        put<quint32>(archive, record.crc);
        put<quint32>(archive, quint32(record.compressed));
        put<quint32>(archive, quint32(record.size));
        put<quint16>(archive, quint16(entry.name.size()));
        put<quint16>(archive, 0);
        put<quint16>(archive, 0);
        put<quint16>(archive, 0);
        put<quint16>(archive, 0);
        // Sizes and offsets are cast to 32 bits, and no zip64 field is written.
        put<quint32>(archive, quint32(entry.externalAttributes));
        put<quint32>(archive, quint32(record.offset));
        archive.append(entry.name);
    }
    const quint64 directorySize = quint64(archive.size()) - directoryOffset;
    // End record: both disk numbers 0, the entry count for this disk and in total, the directory's
    // size and offset, and a zero-length comment.
    put<quint32>(archive, 0x06054b50);
    put<quint16>(archive, 0);
    put<quint16>(archive, 0);
    put<quint16>(archive, quint16(entries.size()));
    put<quint16>(archive, quint16(entries.size()));
    put<quint32>(archive, quint32(directorySize));
    put<quint32>(archive, quint32(directoryOffset));
    put<quint16>(archive, 0);

    QFile file(path);
    // A failed open or a short write throws rather than leaving a partial archive unnoticed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(archive) != archive.size())
        throw std::runtime_error("cannot write test zip");
}

// Each entry is read twice, first as its raw compressed bytes and then decompressed, and any
// libzip failure throws.
QList<TestZipInfo> readTestZip(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error("cannot open zip");
    QList<TestZipInfo> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            throw std::runtime_error("cannot stat entry");
        TestZipInfo entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.method = stat.comp_method;
        entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
        entry.compressedSize = stat.comp_size;
        entry.uncompressedSize = stat.size;
        // libzip reports the host system from the upper byte of the version made by.
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &entry.hostSystem, &entry.externalAttributes);
        // The count covers extra fields in both the central and the local headers.
        entry.extraFields = zip_file_extra_fields_count(archive, zip_uint64_t(i), ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
        zip_file_get_comment(archive, zip_uint64_t(i), &entry.commentSize, 0);
        for (const bool raw : {true, false}) {
            zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), raw ? ZIP_FL_COMPRESSED : 0);
            if (!file)
                throw std::runtime_error("cannot read entry");
            QByteArray &out = raw ? entry.rawData : entry.data;
            // The entry is read in 64 KiB chunks until zip_fread returns 0 at the end or a
            // negative value on error; that last value is checked only after the file is closed.
            QByteArray buffer(1 << 16, '\0');
            zip_int64_t read;
            while ((read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
                out.append(buffer.constData(), qsizetype(read));
            zip_fclose(file);
            if (read < 0)
                throw std::runtime_error("cannot read entry data");
        }
        entries.append(entry);
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

// The process gets 60 seconds. A timeout, a crash or a nonzero exit comes back as text (for the
// last two, the tool's standard error); an empty string means success.
QString runTool(const QString &program, const QStringList &arguments, const QString &workingDirectory, const QString &output)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
    // Standard output, buffered by QProcess until the process finishes, is saved only when an
    // output path is given.
    if (!output.isEmpty()) {
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(process.readAllStandardOutput()) < 0)
            return QStringLiteral("Cannot write ") + output;
    }
    return QString();
}

namespace {

// Python's zipfile, from the files under the working folder: "deflated", "stored", "bzip2", "lzma",
// "zip64" (forced on every entry) or "stream" (to a pipe, so sizes and CRCs follow the data in descriptors).
constexpr const char *pythonZip = R"py(
import os, sys, zipfile
mode = sys.argv[1]
method = {"stored": zipfile.ZIP_STORED, "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}.get(mode, zipfile.ZIP_DEFLATED)
target = sys.stdout.buffer if mode == "stream" else open(sys.argv[2], "wb")
with zipfile.ZipFile(target, "w", method) as archive:
    for folder, _, files in sorted(os.walk("Documents")):
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as source, archive.open(path, "w", force_zip64=(mode == "zip64")) as entry:
                entry.write(source.read())
)py";

// rezip compares a tool's program against these two names to decide how to append the archive and
// folder arguments.
const QString infoZip = QStringLiteral("zip");
const QString sevenZip = QStringLiteral("7z");

} // namespace

// Tools that a restore accepts have no refusal reason; the others carry the reason a restore is
// expected to give. Python runs the embedded script with its mode as the first argument, and rezip
// adds the archive path later.
std::vector<RezipTool> rezipTools()
{
    using Reason = RestoreError::Reason;
    const QString python = QStringLiteral("python3");
    const auto pythonIn = [](const char *mode) { return QStringList{QStringLiteral("-c"), QLatin1String(pythonZip), QLatin1String(mode)}; };
    // 7-Zip's add command, with zip as the archive type and no progress indicator.
    const QStringList sevenZipZip = {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd")};
    const auto taken = [](const char *what, const QString &program, const QStringList &arguments, bool streamed = false) {
        return RezipTool{what, program, arguments, streamed, std::nullopt};
    };
    const auto refusedAs = [](Reason reason, const char *what, const QString &program, const QStringList &arguments) {
        return RezipTool{what, program, arguments, false, reason};
    };
    return {
        taken("infozip", infoZip, {QStringLiteral("-qr")}),
        taken("infozip-stored", infoZip, {QStringLiteral("-qr0")}),
        taken("infozip-zip64", infoZip, {QStringLiteral("-qr"), QStringLiteral("-fz")}),
        taken("infozip-streamed", infoZip, {QStringLiteral("-qr")}, true),
        taken("infozip-stored-streamed", infoZip, {QStringLiteral("-qr0")}, true),
        taken("python", python, pythonIn("deflated")),
        taken("python-stored", python, pythonIn("stored")),
        taken("python-zip64", python, pythonIn("zip64")),
        taken("python-streamed", python, pythonIn("stream"), true),
        // 7-Zip adds an entry for each folder, and its own time fields.
        taken("7zip", sevenZip, sevenZipZip),
        taken("7zip-stored", sevenZip, sevenZipZip + QStringList{QStringLiteral("-mx0")}),
        taken("7zip-streamed", sevenZip, sevenZipZip + QStringList{QStringLiteral("-so"), QStringLiteral("-an")}, true),
        refusedAs(Reason::UnsupportedMethod, "bzip2", python, pythonIn("bzip2")),
        refusedAs(Reason::UnsupportedMethod, "lzma", python, pythonIn("lzma")),
        refusedAs(Reason::UnsupportedMethod, "deflate64", sevenZip, sevenZipZip + QStringList{QStringLiteral("-mm=Deflate64")}),
        refusedAs(Reason::Encrypted, "password", infoZip, {QStringLiteral("-qr"), QStringLiteral("-P"), QStringLiteral("secret")}),
    };
}

// The tool runs inside the unpacked folder, so entry names start with Documents/. Info-ZIP takes
// the archive or "-" before the folder. 7-Zip drops the archive name when streaming, because its
// -so and -an options send the output to standard output. Python gets the path only when it writes
// a file itself. For a streamed tool, runTool saves standard output as the archive.
QString rezip(const RezipTool &tool, const QString &unpacked, const QString &archive)
{
    const QString documents = QStringLiteral("Documents");
    QStringList arguments = tool.arguments;
    if (tool.program == infoZip)
        arguments << (tool.streamed ? QStringLiteral("-") : archive) << documents; // "-": standard output
    else if (tool.program == sevenZip)
        arguments << (tool.streamed ? QStringList() : QStringList{archive}) << documents;
    else if (!tool.streamed)
        arguments << archive;
    return runTool(tool.program, arguments, unpacked, tool.streamed ? archive : QString());
}

} // namespace plumbrook::test
