/*
 * Tests three report file helpers: the name a report PDF is saved under, the list of HTML
 * templates found in the resource folder, and the removal of prepared pictures from the temporary
 * folder. Each test works in its own temporary directory or scoped environment, so nothing of the
 * app's is read or deleted.
 */
#include "report/ReportFiles.h"
#include "report/record/ReportTemplates.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

TEST(ReportPdfFileName, IsTheProjectNameMadeSafe)
{
    // Each project name maps to one file name. Separators, control characters and leading dots
    // become spaces or are dropped. An empty or dots-only result falls back to Report.pdf, and
    // non-ASCII letters pass through unchanged.
    const struct
    {
        QString project;
        QString file;
    } cases[] = {
        {QStringLiteral("Site A"), QStringLiteral("Site A Report.pdf")},
        {QString(), QStringLiteral("Report.pdf")},
        {QStringLiteral("   "), QStringLiteral("Report.pdf")},
        {QStringLiteral("Block 4/5"), QStringLiteral("Block 4 5 Report.pdf")},
        {QStringLiteral("..\\..\\etc"), QStringLiteral("etc Report.pdf")},
        {QStringLiteral("../../outside"), QStringLiteral("outside Report.pdf")},
        {QStringLiteral(".."), QStringLiteral("Report.pdf")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden Report.pdf")},
        {QStringLiteral("Line\nbreak\ttab\x01"), QStringLiteral("Line break tab Report.pdf")},
        {QStringLiteral("Zürich – Hall №2"), QStringLiteral("Zürich – Hall №2 Report.pdf")},
        {QStringLiteral("v1.2"), QStringLiteral("v1.2 Report.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.project.toStdString());
        const QString name = report::reportPdfFileName(c.project);
        EXPECT_EQ(name, c.file);
        // Beyond the exact name, no case may leave a path separator or a parent-folder step.
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_FALSE(name.contains(QLatin1String("..")));
    }
}

TEST(ReportPdfFileName, StaysWithinTheFileSystemsNameLimit)
{
    // 300 copies of é take 600 UTF-8 bytes, so the name must be cut to fit 255 bytes while keeping
    // the suffix.
    const QString name = report::reportPdfFileName(QString(300, QChar(0x00E9)));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(QLatin1String(" Report.pdf")));
}

TEST(ReportTemplates, AreTheHtmlFilesOfTheResourceFolderByTheirExactBaseName)
{
    QTemporaryDir resources;
    // Only the two names ending exactly in .html should be listed. The upper-case extension, the
    // other extensions, the double extension and the folder named like a template must all be left
    // out.
    for (const QString &name : {QStringLiteral("modern.html"), QStringLiteral("Classic.html"), QStringLiteral("shouting.HTML"),
                                QStringLiteral("report.js"), QStringLiteral("notes.html.txt")}) {
        QFile file(resources.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(resources.path()).mkdir(QStringLiteral("folder.html")));
    QStringList names;
    {
        // The scoped variable points template lookup at this folder only while the names are read,
        // then is restored.
        const test::ScopedEnvironment templates("PLUMBROOK_REPORT_RESOURCES", QFile::encodeName(resources.path()));
        names = reportTemplateBaseNames();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Classic"), QStringLiteral("modern")}));
}

TEST(ClearTemporaryImages, DeletesOnlyPreparedPicturesDirectlyInTheFolder)
{
    QTemporaryDir folder;
    // Only the first two names match webview_*.jpeg directly in the folder. The png, the PDF, the
    // ordinary photo and the match inside a subfolder must all survive.
    const QStringList files = {QStringLiteral("webview_1.jpeg"), QStringLiteral("webview_signature.jpeg"),
                               QStringLiteral("photo.jpeg"), QStringLiteral("webview_1.png"),
                               QStringLiteral("Site A Report.pdf"), QStringLiteral("sub/webview_2.jpeg")};
    QDir(folder.path()).mkpath(QStringLiteral("sub"));
    for (const QString &file : files) {
        QFile f(folder.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The return value is the number of files removed.
    EXPECT_EQ(report::clearTemporaryImages(folder.path()), 2);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("webview_1.jpeg"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("webview_signature.jpeg"))));
    for (const QString &kept : files.mid(2))
        EXPECT_TRUE(QFile::exists(folder.filePath(kept))) << kept.toStdString();
}

} // namespace
} // namespace plumbrook
