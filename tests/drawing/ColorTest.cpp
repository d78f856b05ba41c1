/*
 * Checks Color's hex text codec: a table of tolerant inputs read by fromHexString, then writing
 * with hexString, a round trip of every byte value, and out-of-range inputs that reading and
 * writing must survive. Expected colours are built from components in 0...1, each byte written as
 * its value over 255.
 */
#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace limnery::test {
namespace {

struct ReadCase
{
    const char *text;
    Color expected;
};

// Prints only the input text, so a failing row is named by what was read.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class ColorReading : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ColorReading, ReadsTheTolerantForms)
{
    const Color colour = Color::fromHexString(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(colour, GetParam().expected) << GetParam().text;
}

// The table expects a leading # or 0x in either case and surrounding whitespace to be ignored.
// Both the empty string and #FFF must read as opaque white, and text with no leading digit must
// read as clear.
INSTANTIATE_TEST_SUITE_P(
    Codec,
    ColorReading,
    testing::Values(ReadCase{"#ff000080", {1, 0, 0, 128 / 255.0}},
                    ReadCase{"ff0000", {1, 0, 0, 1}},
                    ReadCase{"  #00FF00FF\n", {0, 1, 0, 1}},
                    ReadCase{"0x0000ffff", {0, 0, 1, 1}},
                    ReadCase{"#0X11223344", {0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0}},
                    ReadCase{"#FFF", {1, 1, 1, 1}},
                    ReadCase{"", {1, 1, 1, 1}},
                    ReadCase{"xyz", {0, 0, 0, 0}},
                    // Only the digits before the first non-digit count, as a small number.
                    ReadCase{"12zz", {0, 0, 0, 0x12 / 255.0}},
                    // Up to sixteen digits: the last eight are rrggbbaa.
                    ReadCase{"0011223344556677", {0x44 / 255.0, 0x55 / 255.0, 0x66 / 255.0, 0x77 / 255.0}}));

TEST(ColorCodec, ReadsOverlongDigitRunsWithoutFailing)
{
    // Worth 2^64 and more: any colour will do, as long as reading goes on.
    const Color colour = Color::fromHexString(u"ffffffffffffffffffffffffffff");
    EXPECT_GE(colour.alpha, 0.0);
    EXPECT_LE(colour.alpha, 1.0);
}

TEST(ColorCodec, WritesEightLowerCaseDigits)
{
    EXPECT_EQ(colors::red.hexString(), QStringLiteral("#ff0000ff"));
    EXPECT_EQ(colors::black.hexString(), QStringLiteral("#000000ff"));
    EXPECT_EQ(colors::clear.hexString(), QStringLiteral("#00000000"));
    // 0.5 × 255 is 127.5, and the expected 7f (127) shows the half is not rounded up to 80.
    EXPECT_EQ((Color{0.5, 0, 0, 1}).hexString(), QStringLiteral("#7f0000ff"));
    EXPECT_EQ(Color::fromHexString(u"#12345678").hexString(), QStringLiteral("#12345678"));
}

TEST(ColorCodec, EveryByteRoundTripsExactly)
{
    for (int byte = 0; byte < 256; ++byte) {
        // For byte 10 this builds "#0a0a0a0a". arg with base 16 gives lower-case digits, matching
        // what hexString writes.
        const QString text = QStringLiteral("#%1%1%1%1").arg(byte, 2, 16, QLatin1Char('0'));
        EXPECT_EQ(Color::fromHexString(text).hexString(), text);
    }
}

TEST(ColorCodec, WritesComponentsOutsideTheUnitRangeWithoutFailing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The expectation puts 2.0 and infinity at ff, and -1.0 and NaN at 00.
    EXPECT_EQ((Color{2.0, -1.0, nan, inf}).hexString(), QStringLiteral("#ff0000ff"));
    EXPECT_TRUE((Color{2.0, -1.0, nan, 1}).toQColor().isValid());
}

} // namespace
} // namespace limnery::test
