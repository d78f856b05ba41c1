/*
 * Builds the report's PDF file name from a project name and deletes the pictures prepared for a
 * report from a folder. Both are plain functions with no shared state.
 */
#include "report/ReportFiles.h"

#include "report/record/ReportLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plumbrook::report {

namespace {

// Most file systems allow 255 bytes in one name; keep room for " Report.pdf".
constexpr qsizetype maxNameBytes = 200;

} // namespace

// Worked example: "a/../b" first becomes "a .. b", then "a . b", and the result is "a . b
// Report.pdf"; "..x" becomes ".x", then "x".
QString reportPdfFileName(const QString &projectName)
{
    static const QString suffix = QStringLiteral(" Report.pdf");
    QString name;
    name.reserve(projectName.size());
    for (const QChar c : projectName) {
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        name.append(separator || control ? QLatin1Char(' ') : c);
    }
    // Repeated because one pass on "..." leaves "..", so only a loop guarantees no ".." remains.
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    name = name.simplified();
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    // Counts UTF-8 bytes but chops one UTF-16 unit at a time, so the name ends at 200 bytes or
    // fewer. Adding the 11-byte suffix keeps it well below 255.
    while (name.toUtf8().size() > maxNameBytes)
        name.chop(1);
    // A chop may split a surrogate pair.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // Chopping can leave a space at the end, so the name is trimmed again.
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Report.pdf");
    return name + suffix;
}

int clearTemporaryImages(const QString &folder)
{
    qCInfo(lcReport) << "Clearing pdf temporary images";
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    int deleted = 0;
    // Hidden and system files are listed too, so prepared pictures are deleted whatever their
    // flags; only removals that succeed are counted.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != pictureFileExtension || !entry.fileName().startsWith(pictureFilePrefix))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++deleted;
    }
    qCInfo(lcReport).noquote() << QStringLiteral("Deleted %1 temporary image").arg(deleted);
    return deleted;
}

} // namespace plumbrook::report
