/*
 * Prints ReportDataModel records through ReportPrinter with small HTML templates that each test
 * writes into a resource folder of its own, which PLUMBROOK_REPORT_RESOURCES points to for the
 * length of the test. Each template's script defines populateIssuesList to fill a main element
 * from the record. print runs the printer until it emits printed or failed and keeps the PDF, the
 * failure message and the log. The tests then read the PDF's text or page info to check literal
 * text, A4 paper, messages for bad templates, which pictures the page may load, and that a picture
 * that never finishes only delays printing.
 */
#include "ReportFixture.h"
#include "TestSupport.h"
#include "WebEngineSupport.h"

#include "report/printing/ReportPrinter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using namespace std::chrono_literals;

/** Templates of the test's own in a resource folder of their own. */
class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::allowWebEngineAsRoot();
        // The variable is held in an optional so TearDown can end it before the fixture's folders
        // are destroyed.
        m_templates.emplace("PLUMBROOK_REPORT_RESOURCES", QFile::encodeName(m_resources.path()));
    }
    void TearDown() override { m_templates.reset(); }

    // Writes name.html with body inside a script tag, so body must be JavaScript, next to a main
    // element with id r for it to fill.
    void addTemplate(const QString &name, const QByteArray &body)
    {
        QFile file(m_resources.filePath(name + QStringLiteral(".html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><main id=\"r\"></main><script>");
        file.write(body);
        file.write("</script></body></html>");
    }

    struct Outcome
    {
        QByteArray pdf;
        QString failure;
        QStringList log;
    };

    // Builds a fresh printer per call on the test's temporary folder and waits up to 60 seconds
    // for either signal; on timeout the pdf and failure stay empty beside the failed expectation.
    Outcome print(const ReportDataModel &data, const QString &templateName, ReportPrinter::Timing timing = {})
    {
        test::LogCapture log;
        ReportPrinter printer({m_temporary.path()});
        printer.setTiming(timing);
        Outcome outcome;
        bool done = false;
        // Both handlers capture locals by reference; they only run while printer, outcome and done
        // live in this call.
        QObject::connect(&printer, &ReportPrinter::printed, [&](const QByteArray &pdf) { outcome.pdf = pdf; done = true; });
        QObject::connect(&printer, &ReportPrinter::failed, [&](const QString &message) { outcome.failure = message; done = true; });
        printer.print(data, templateName);
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 60s));
        outcome.log = log.messages();
        return outcome;
    }

    // Always writes, truncating, to the same out.pdf, so each call replaces the previous PDF.
    QString writePdf(const QByteArray &pdf)
    {
        const QString path = m_temporary.filePath(QStringLiteral("out.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pdf);
        return path;
    }

    QTemporaryDir m_resources;
    std::optional<test::ScopedEnvironment> m_templates;
    QTemporaryDir m_temporary;
};

// The script only sets a heading's textContent to the project name, so any markup in the name must
// come out as text.
constexpr char textOnly[] = "function populateIssuesList(r) {"
                            "  var h = document.createElement('h1'); h.textContent = r.projectName;"
                            "  document.getElementById('r').appendChild(h); }";

TEST_F(PrinterTest, TheRecordArrivesAsDataAndPrintsLiterally)
{
    addTemplate(QStringLiteral("plain"), textOnly);
    ReportDataModel data;
    // Markup, an inline event handler, quotes, a backslash and a line separator (U+2028): were the
    // record pasted into the page as code or markup instead of passed as data, the heading would
    // break or lose its tags. The check covers the text up to the backslash.
    data.projectName = QStringLiteral("<b>bold</b><img src=x onerror=alert(1)> \"quotes\" \\ \u2028 ok");
    const Outcome outcome = print(data, QStringLiteral("plain"));
    ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    ASSERT_TRUE(outcome.pdf.startsWith("%PDF"));
    const QString text = test::pageText(writePdf(outcome.pdf), 1);
    EXPECT_TRUE(text.contains(QLatin1String("<b>bold</b><img src=x onerror=alert(1)> \"quotes\" \\"))) << text.toStdString();
}

TEST_F(PrinterTest, PrintsA4Portrait)
{
    addTemplate(QStringLiteral("plain"), textOnly);
    ReportDataModel data;
    data.projectName = QStringLiteral("Paper");
    const Outcome outcome = print(data, QStringLiteral("plain"));
    const QString info = test::poppler(QStringLiteral("pdfinfo"), {writePdf(outcome.pdf)});
    // pdfinfo prints the page size followed by its paper name in parentheses.
    EXPECT_TRUE(info.contains(QLatin1String("(A4)"))) << info.toStdString();
}

TEST_F(PrinterTest, MissingOrBrokenTemplatesFail)
{
    addTemplate(QStringLiteral("nofunction"), "var x = 1;");
    addTemplate(QStringLiteral("throws"), "function populateIssuesList(r) { throw new Error('bad'); }");
    // An absent name and one climbing out of the folder both count as not found; a script without
    // populateIssuesList and one that throws both count as unable to show. None yields a PDF.
    const struct
    {
        QString name;
        QString failure;
    } cases[] = {
        {QStringLiteral("absent"), QStringLiteral("Report template not found")},
        {QStringLiteral("../etc/passwd"), QStringLiteral("Report template not found")},
        {QStringLiteral("nofunction"), QStringLiteral("Report template could not show the report")},
        {QStringLiteral("throws"), QStringLiteral("Report template could not show the report")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The record's content plays no part in these failures, so an empty one serves every case.
        const Outcome outcome = print(ReportDataModel{}, c.name);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_TRUE(outcome.pdf.isEmpty());
    }
}

TEST_F(PrinterTest, ThePageCanReachNeitherTheNetworkNorFilesOutsideItsFolders)
{
    // A file beside the folders, that the page must not read.
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(test::ReportFolders::writePicture(secret, 20, 20));
    const QString allowed = m_temporary.filePath(QStringLiteral("webview_ok.jpeg"));
    ASSERT_TRUE(test::ReportFolders::writePicture(allowed, 20, 20));

    // For each picture the script adds LOADED: or REFUSED: with its id, and the PDF text is
    // searched for these markers.
    addTemplate(QStringLiteral("reach"),
                "function populateIssuesList(r) {"
                "  var root = document.getElementById('r');"
                "  r.issues[0].images.forEach(function (p) {"
                "    var img = document.createElement('img');"
                "    img.addEventListener('load', function () { root.appendChild(document.createTextNode('LOADED:' + p.id + ' ')); });"
                "    img.addEventListener('error', function () { root.appendChild(document.createTextNode('REFUSED:' + p.id + ' ')); });"
                "    img.src = p.location; root.appendChild(img); });"
                "}");
    ReportDataModel data;
    ReportIssueModel issue;
    // Only ok lies in the printer's folder; secret lies outside it, web is a network address, and
    // sneaky reaches the secret file through a .. step from the temporary folder, so a check on
    // the written path's start alone would let it through.
    const std::pair<const char *, QUrl> pictures[] = {
        {"ok", QUrl::fromLocalFile(allowed)},
        {"secret", QUrl::fromLocalFile(secret)},
        {"web", QUrl(QStringLiteral("http://127.0.0.1:9/x.png"))},
        {"sneaky", QUrl::fromLocalFile(m_temporary.path() + QStringLiteral("/../") +
                                       QFileInfo(outside.path()).fileName() + QStringLiteral("/secret.png"))},
    };
    for (const auto &[id, url] : pictures) {
        ReportIssueImage image;
        image.id = QString::fromLatin1(id);
        image.location = url;
        issue.images.append(image);
    }
    data.issues.append(issue);

    const Outcome outcome = print(data, QStringLiteral("reach"));
    ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    const QString text = test::pageText(writePdf(outcome.pdf), 1);
    EXPECT_TRUE(text.contains(QLatin1String("LOADED:ok"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("REFUSED:secret"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("REFUSED:web"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("REFUSED:sneaky"))) << text.toStdString();
}

TEST_F(PrinterTest, PicturesThatNeverFinishDelayPrintingOnlyUntilTheTimeOut)
{
    // A picture whose file never ends: a named pipe nobody writes to.
    const QString pipe = m_temporary.filePath(QStringLiteral("webview_pipe.jpeg"));
    // A FIFO with no writer: opening it for reading blocks, so the picture's load never completes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    addTemplate(QStringLiteral("slow"),
                "function populateIssuesList(r) {"
                "  var img = document.createElement('img'); img.src = r.companyLogo;"
                "  document.getElementById('r').appendChild(img);"
                "  var h = document.createElement('h1'); h.textContent = 'Printed anyway';"
                "  document.getElementById('r').appendChild(h); }");
    ReportDataModel data;
    data.companyLogo = QUrl::fromLocalFile(pipe);
    ReportPrinter::Timing timing;
    // The picture wait is cut to 1.5 seconds to keep the test short; the printer must then print
    // without the picture and log that it is printing anyway.
    timing.pictures = 1500ms;
    const Outcome outcome = print(data, QStringLiteral("slow"), timing);
    ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    EXPECT_TRUE(test::pageText(writePdf(outcome.pdf), 1).contains(QLatin1String("Printed anyway")));
    EXPECT_TRUE(outcome.log.join(QLatin1Char('\n')).contains(QLatin1String("printing anyway")));
    // Unblock the reader, if any, so the page can go.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}

} // namespace
} // namespace plumbrook
