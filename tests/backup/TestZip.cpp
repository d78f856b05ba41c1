#include "TestZip.h"

#include <QFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

namespace plumbrook::test {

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
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!archive)
        throw std::runtime_error("cannot create test zip");
    for (const TestZipEntry &entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.externalAttributes;
        info.tmz_date.tm_year = 2024;
        info.tmz_date.tm_mday = 1;
        const bool raw = entry.declaredSize.has_value();
        const QByteArray payload = raw ? rawDeflate(entry.data, Z_DEFAULT_COMPRESSION) : entry.data;
        int rc = zipOpenNewFileInZip4_64(archive, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION,
                                         raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                         entry.versionMadeBy, 0, 0);
        if (rc == ZIP_OK && !payload.isEmpty())
            rc = zipWriteInFileInZip(archive, payload.constData(), unsigned(payload.size()));
        if (rc == ZIP_OK) {
            if (raw) {
                const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size()));
                rc = zipCloseFileInZipRaw64(archive, *entry.declaredSize, crc);
            } else {
                rc = zipCloseFileInZip(archive);
            }
        }
        if (rc != ZIP_OK) {
            zipClose(archive, nullptr);
            throw std::runtime_error("cannot write test zip entry");
        }
    }
    zipClose(archive, nullptr);
}

QList<TestZipInfo> readTestZip(const QString &path)
{
    QList<TestZipInfo> entries;
    unzFile archive = unzOpen64(QFile::encodeName(path).constData());
    if (!archive)
        throw std::runtime_error("cannot open zip");
    for (int rc = unzGoToFirstFile(archive); rc == UNZ_OK; rc = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
        char name[4096] = {};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        TestZipInfo entry;
        entry.name = QString::fromUtf8(name);
        entry.method = info.compression_method;
        entry.flag = info.flag;
        entry.externalAttributes = info.external_fa;
        entry.internalAttributes = info.internal_fa;
        entry.extraSize = info.size_file_extra;
        entry.commentSize = info.size_file_comment;
        entry.compressedSize = info.compressed_size;
        entry.uncompressedSize = info.uncompressed_size;
        int method = 0;
        int level = 0;
        for (const int raw : {1, 0}) {
            if (unzOpenCurrentFile2(archive, &method, &level, raw) != UNZ_OK)
                throw std::runtime_error("cannot read entry");
            QByteArray buffer(1 << 16, '\0');
            QByteArray &out = raw ? entry.rawData : entry.data;
            int read;
            while ((read = unzReadCurrentFile(archive, buffer.data(), unsigned(buffer.size()))) > 0)
                out.append(buffer.constData(), read);
            unzCloseCurrentFile(archive);
        }
        entries.append(entry);
    }
    unzClose(archive);
    return entries;
}

} // namespace plumbrook::test
