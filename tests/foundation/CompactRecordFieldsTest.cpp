/*
 * Checks that OptionalText and DocumentUrl read, compare, copy and move exactly as
 * std::optional<QString> and std::optional<QUrl> do, whatever form each value takes inside.
 * sampleTexts supplies texts of many shapes, and each test runs over every ordered pair of
 * samples, so a value of one form is compared with, and assigned over, a value of every other
 * form. The DocumentUrl test pairs each value with the plain URL it must read back, built through
 * FileUtility::shared().
 */
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/records/DocumentUrl.h"
#include "foundation/records/OptionalText.h"

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// Texts of every form the compact value keeps, and the edges between the forms.
std::vector<std::optional<QString>> sampleTexts()
{
    // The uuid-based entries vary case, suffix length and non-Latin-1 suffix characters, and the
    // later ones each differ from a well-formed uuid in one respect (length, separator, a non-hex
    // digit, braces), so each probes one edge of that shape.
    const QString uuid = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    return {
        std::nullopt,
        QString::fromLatin1(""),
        QStringLiteral("Leak"),
        QStringLiteral("Leak "),
        QStringLiteral("Crack above the door...!"), // 24 characters: the longest kept inline
        QStringLiteral("Crack above the door...!?"),
        QString::fromUtf16(u"Fissure \u00e9t\u00e9"),
        QString::fromUtf16(u"Fissure \u2013 north wall"),
        uuid,
        uuid.toLower(),
        uuid + QStringLiteral(".jpeg"),
        uuid.toLower() + QStringLiteral(".jpeg"),
        uuid + QStringLiteral(".jpegjpeg"),
        uuid + QStringLiteral(".jpegjpegj"),
        uuid + QString::fromUtf16(u".\u00e9"),
        uuid + QString::fromUtf16(u".\u2013"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950e"), // mixed case
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-7086772895"),
        QStringLiteral("0F8FAD5BXD9CB-469F-A165-70867728950E"),
        QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950G"),
        QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
        QStringLiteral("00000000-0000-0000-0000-000000000000"),
        QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
        QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"),
        QStringLiteral("10000000-0000-0000-0000-000000000000"),
        QStringLiteral("A0000000-0000-0000-0000-000000000000"),
    };
}

// Labels SCOPED_TRACE output; the quotes keep a present empty text, shown as "", apart from an
// absent one.
std::string describe(const std::optional<QString> &text)
{
    return text ? "\"" + text->toStdString() + "\"" : "absent";
}

TEST(OptionalText, ReadsComparesAndHashesAsTheOptionalText)
{
    // Each sample is checked alone, then against every sample including itself, so equality and
    // ordering must agree with std::optional, where absent sorts before any text.
    const auto texts = sampleTexts();
    for (const auto &a : texts) {
        SCOPED_TRACE(describe(a));
        const OptionalText compact(a);
        EXPECT_EQ(compact.has_value(), a.has_value());
        EXPECT_EQ(std::optional<QString>(compact), a);
        EXPECT_EQ(compact.value_or(QStringLiteral("none")), a.value_or(QStringLiteral("none")));
        // Compares with the std::optional directly, exercising the mixed-type equality rather than
        // a conversion picked by the test.
        EXPECT_TRUE(compact == a);
        if (a) {
            EXPECT_EQ(*compact, *a);
            EXPECT_FALSE((*compact).isNull()); // present and empty is not absent
            EXPECT_EQ(compact->size(), a->size());
        } else {
            // value() on an absent OptionalText must throw just as std::optional's does.
            EXPECT_THROW(compact.value(), std::bad_optional_access);
        }
        for (const auto &b : texts) {
            SCOPED_TRACE(describe(b));
            const OptionalText other(b);
            EXPECT_EQ(compact == other, a == b);
            EXPECT_EQ(compact < other, a < b);
            EXPECT_EQ(compact > other, a > b);
            EXPECT_EQ(compact <= other, a <= b);
            if (b) {
                EXPECT_EQ(compact == *b, a == b);
            }
            // Hashes need agree only for equal values; both sides get the same seed, so only the
            // text decides the hash.
            if (a == b) {
                EXPECT_EQ(qHash(compact, 7), qHash(other, 7));
            }
        }
    }
}

TEST(OptionalText, CopiesMovesAndAssignmentsKeepTheText)
{
    const auto texts = sampleTexts();
    for (const auto &a : texts) {
        for (const auto &b : texts) {
            SCOPED_TRACE(describe(a) + " over " + describe(b));
            // The target starts as b, so the assignment below overwrites a value of a possibly
            // different form.
            OptionalText target(b);
            const OptionalText source(a);
            target = source;
            EXPECT_EQ(std::optional<QString>(target), a);
            OptionalText moved(b);
            moved = OptionalText(a);
            EXPECT_EQ(std::optional<QString>(moved), a);
            // The copy is taken before the move, and moved is not read after it is moved from.
            OptionalText copy(moved);
            OptionalText taken(std::move(moved));
            EXPECT_EQ(std::optional<QString>(copy), a);
            EXPECT_EQ(std::optional<QString>(taken), a);
            // reset must empty a value of any form.
            taken.reset();
            EXPECT_FALSE(taken.has_value());
        }
    }
}

TEST(DocumentUrl, CopiesAndAssignmentsAcrossFormsKeepTheUrl)
{
    // The expected URLs come from documentUrl with the same folder and name, so inFolder must read
    // back identically for a uuid name and a long ordinary name.
    const FileUtility &files = FileUtility::shared();
    const QString uuidName = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E.jpeg");
    const QString longName = QStringLiteral("a photograph of the north wall, before.jpeg");
    const std::vector<std::pair<DocumentUrl, std::optional<QUrl>>> cases = {
        {DocumentUrl(), std::nullopt},
        {DocumentUrl(QUrl(QStringLiteral("file:///elsewhere/x.jpeg"))), QUrl(QStringLiteral("file:///elsewhere/x.jpeg"))},
        {DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::imagesFolder, uuidName),
         files.documentUrl(FileUtility::imagesFolder, uuidName)},
        {DocumentUrl::inFolder(files.userDocumentUrl(), FileUtility::imagesFolder, longName),
         files.documentUrl(FileUtility::imagesFolder, longName)},
    };
    for (const auto &[a, aUrl] : cases) {
        EXPECT_EQ(std::optional<QUrl>(a), aUrl);
        for (const auto &[b, bUrl] : cases) {
            SCOPED_TRACE(aUrl.value_or(QUrl()).toString().toStdString() + " over "
                         + bUrl.value_or(QUrl()).toString().toStdString());
            // DocumentUrl equality must match equality of the plain optional URLs, even across
            // different forms.
            EXPECT_EQ(a == b, aUrl == bUrl);
            DocumentUrl copied = b;
            copied = a;
            EXPECT_EQ(std::optional<QUrl>(copied), aUrl);
            DocumentUrl moved = b;
            moved = DocumentUrl(a);
            EXPECT_EQ(std::optional<QUrl>(moved), aUrl);
            // After the move only taken is checked.
            DocumentUrl taken(std::move(moved));
            EXPECT_EQ(std::optional<QUrl>(taken), aUrl);
        }
    }
}

} // namespace
} // namespace plumbrook
