/*
 * Tests page footers stamped onto a finished PDF. footerText gives the label for a zero-based page
 * index, helveticaTextWidth measures that label in points, and stampPageFooters rewrites the PDF
 * bytes. The result is read back with the poppler tools from ReportFixture.h to check which pages
 * carry a label and where it sits. Input that is not a PDF gives no result.
 */
#include "ReportFixture.h"

#include "report/printing/ReportFooters.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

/** A PDF of `pages` A4 pages, each with its own body text, as a printer would give it. */
QByteArray pdfWithPages(int pages)
{
    // Written at 72 dpi so that one device unit is one PDF point, matching footer positions given
    // in points.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        // Leave the painter in a moved state, as page content may: the footer must not follow it.
        painter.translate(50, 50);
        painter.drawText(QPointF(40, 100), QStringLiteral("Body of sheet %1").arg(i + 1));
    }
    painter.end();
    return bytes;
}

QString writeTemp(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("stamped.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(ReportFooters, FooterTextIsTheZeroBasedIndexFromTheSecondPage)
{
    // Index 0 is the first page, which gets no footer; later pages show their own index, so the
    // second page reads Page 1.
    EXPECT_FALSE(report::footerText(0));
    EXPECT_EQ(report::footerText(1), QStringLiteral("Page 1"));
    EXPECT_EQ(report::footerText(12), QStringLiteral("Page 12"));
    // Helvetica: P 667, a 556, g 556, e 556, space 278, 1 556.
    EXPECT_DOUBLE_EQ(report::helveticaTextWidth("Page 1", 12), (667 + 556 * 3 + 278 + 556) * 12 / 1000.0);
}

TEST(ReportFooters, EveryPageButTheFirstCarriesItsFooter)
{
    const std::optional<QByteArray> stamped = report::stampPageFooters(pdfWithPages(3));
    ASSERT_TRUE(stamped);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, *stamped);

    EXPECT_FALSE(test::pageText(path, 1).contains(QLatin1String("Page")));
    EXPECT_TRUE(test::pageText(path, 1).contains(QLatin1String("Body of sheet 1")));
    EXPECT_TRUE(test::pageText(path, 2).contains(QLatin1String("Page 1")));
    EXPECT_TRUE(test::pageText(path, 2).contains(QLatin1String("Body of sheet 2")));
    EXPECT_TRUE(test::pageText(path, 3).contains(QLatin1String("Page 2")));
    // Guards against the third page also carrying the second page's label.
    EXPECT_FALSE(test::pageText(path, 3).contains(QLatin1String("Page 1")));
}

TEST(ReportFooters, TheFooterSitsAtTheBottomRightCorner)
{
    const std::optional<QByteArray> stamped = report::stampPageFooters(pdfWithPages(2));
    ASSERT_TRUE(stamped);
    QTemporaryDir dir;
    const QString path = writeTemp(dir, *stamped);
    // Word boxes in points, from the page's top left.
    const QString boxes = test::poppler(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                                         QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // The -bbox output gives the page size and each word's box; only the word 1 of Page 1 is
    // matched.
    const QRegularExpression page(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">1</word>)re"));
    const QRegularExpressionMatch size = page.match(boxes);
    const QRegularExpressionMatch number = word.match(boxes);
    ASSERT_TRUE(size.hasMatch() && number.hasMatch()) << boxes.toStdString();
    const double width = size.captured(1).toDouble();
    const double height = size.captured(2).toDouble();
    // The right edge of the digit 1 sits 32 points in from the page's right edge.
    EXPECT_NEAR(width - number.captured(3).toDouble(), 32.0, 1.0);
    // The text box's bottom, descender included, is 20 above the page's bottom.
    EXPECT_NEAR(height - number.captured(4).toDouble(), 20.0, 1.5);
}

TEST(ReportFooters, DataThatIsNotAPdfGivesNothing)
{
    // Empty data is rejected as well as bytes that are not a PDF.
    EXPECT_FALSE(report::stampPageFooters(QByteArrayLiteral("<html>not a pdf</html>")));
    EXPECT_FALSE(report::stampPageFooters(QByteArray()));
}

} // namespace
} // namespace plumbrook
