/*
 * Checks which font family FontResolver picks for a name, and how TextLayout wraps, counts lines,
 * scales with font size and draws. The results depend on the fonts installed where the tests run:
 * the bundled family and one extra installed family must both be present. Drawing is compared
 * across two device resolutions and on a worker thread, and every run must give the same image.
 */
#include "TestSupport.h"

#include <QFontDatabase>
#include <QPainter>

#include <thread>

namespace limnery::test {
namespace {

TEST(FontResolver, UnknownNamesResolveToTheBundledFontAndInstalledOnesToThemselves)
{
    EXPECT_TRUE(FontResolver::isAvailable());
    EXPECT_EQ(FontResolver::bundledFamily(), QStringLiteral("DejaVu Sans"));
    for (const QString &name : {QStringLiteral("No Such Font Anywhere"), QStringLiteral("Marker Felt"), QString()}) {
        // An installed name resolves to itself, so only names absent from the font database are
        // checked against the bundled family. The empty name is always checked.
        if (!name.isEmpty() && QFontDatabase::hasFamily(name))
            continue;
        const QFont font = FontResolver::font(name, 24);
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans")) << name.toStdString();
        EXPECT_EQ(font.pointSizeF(), 24);
    }
    // fonts-dancingscript is one of the build's packages.
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Dancing Script")));
    EXPECT_EQ(FontResolver::font(QStringLiteral("Dancing Script"), 24).family(), QStringLiteral("Dancing Script"));
    // The same text, size and width give different sizes in the two families, so the layout
    // measures with the family it resolved.
    EXPECT_NE(TextLayout(QStringLiteral("water damage"), QStringLiteral("Dancing Script"), 24, 1000).size(),
              TextLayout(QStringLiteral("water damage"), QString(), 24, 1000).size())
        << "measured in the family it is drawn in";
}

TEST(TextLayout, WrapsWithinTheWidth)
{
    const QString text = QStringLiteral("water damage on the north wall");
    const TextLayout wide(text, QString(), 24, 1000);
    const TextLayout narrow(text, QString(), 24, 120);
    EXPECT_EQ(wide.lineCount(), 1);
    EXPECT_GT(narrow.lineCount(), 2);
    EXPECT_LE(narrow.size().width(), 120);
    // Every wrapped line is as high as the single line of the wide layout, to within 0.01.
    EXPECT_NEAR(narrow.size().height(), narrow.lineCount() * wide.size().height(), 0.01);
    // A word wider than the width breaks anywhere rather than overflowing.
    const TextLayout word(QStringLiteral("Wooooooooooooooooooooord"), QString(), 24, 60);
    EXPECT_GT(word.lineCount(), 1);
    EXPECT_LE(word.size().width(), 60);
}

TEST(TextLayout, KeepsLineBreaksAndMeasuresEmptyTextAsOneLine)
{
    const TextLayout one(QStringLiteral("a"), QString(), 24, 500);
    // Both "\n" and "\r\n" break a line, giving three lines.
    EXPECT_EQ(TextLayout(QStringLiteral("a\nb\r\nc"), QString(), 24, 500).lineCount(), 3);
    const TextLayout empty(QString(), QString(), 24, 500);
    EXPECT_EQ(empty.lineCount(), 1);
    EXPECT_EQ(empty.size().height(), one.size().height());
    EXPECT_GT(one.size().height(), 24);
    // Size 0 lays out no lines at all, while empty text at a real size still has one.
    EXPECT_EQ(TextLayout(QStringLiteral("a"), QString(), 0, 500).lineCount(), 0);
}

TEST(TextLayout, SizeFollowsTheFontSizeLinearly)
{
    const QSizeF small = TextLayout(QStringLiteral("Snag 12"), QString(), 12, 1000).size();
    const QSizeF large = TextLayout(QStringLiteral("Snag 12"), QString(), 36, 1000).size();
    // Tripling the font size triples the width to within 5 percent.
    EXPECT_NEAR(large.width(), 3 * small.width(), 0.05 * large.width());
}

QImage drawText(int dotsPerMeter)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    // Filled transparent so that paintedPixels counts only the text.
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    TextLayout(QStringLiteral("Crack 3 mm"), QString(), 20.5, 200).draw(painter, {2, 2}, 40, colors::black);
    painter.end();
    return image;
}

TEST(TextLayout, RendersTheSameWhateverTheDeviceResolution)
{
    const QImage at72 = drawText(2835);
    EXPECT_GT(paintedPixels(at72), 50);
    EXPECT_EQ(at72, drawText(11811)); // 300 dpi
    QImage onWorker;
    // The thread is joined before the comparison, so onWorker is written before it is read.
    std::thread([&] { onWorker = drawText(2835); }).join();
    EXPECT_EQ(at72, onWorker);
}

} // namespace
} // namespace limnery::test
