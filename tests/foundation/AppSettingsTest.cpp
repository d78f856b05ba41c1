/*
 * Checks the JSON codec for AppSettings: the exact default document, company details that leave
 * out absent keys, a table of decode cases, recovery from damaged fields, and a full round trip.
 * Decoding fails in the shown cases only when the input is not a JSON object. A field that is
 * missing, null or of the wrong type takes its default while the other fields are kept.
 */
#include "TestSupport.h"

#include "foundation/settings/AppSettings.h"

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// Returns nullopt when decoding fails.
std::optional<AppSettings> decode(const char *json)
{
    return JsonCodec<AppSettings>::decode(QByteArray(json));
}

// Encoding must match this byte for byte, including key order, the empty companyInfo object and an
// imageSize of 200.
const char *const defaultDocument =
    R"({"projectGroupBy":"None","projectSoryBy":"Created Date","companyInfo":{},)"
    R"("identifiers":{"issue":"Issue","issues":"Issues","identified":"Identified",)"
    R"("assignedToLabel":"Assigned to","preparedForLabel":"Prepared for"},"report":{"imageSize":200}})";

TEST(AppSettings, TheDefaultRecordIsWrittenWithAllFiveKeys)
{
    EXPECT_EQ(JsonCodec<AppSettings>::encode(AppSettings()), QByteArray(defaultDocument));
    EXPECT_EQ(decode(defaultDocument), AppSettings());
}

TEST(AppSettings, CompanyDetailsWriteOnlyWhatIsPresent)
{
    // A null auditor_name and an absent logo_image_path both decode to nullopt.
    const std::optional<AppSettings> settings = decode(R"({"companyInfo":{"company_name":"Acme","auditor_name":null}})");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->companyInfo.companyName, QStringLiteral("Acme"));
    EXPECT_EQ(settings->companyInfo.auditorName, std::nullopt);
    EXPECT_EQ(settings->companyInfo.logoImagePath, std::nullopt);
    const QByteArray written = *JsonCodec<AppSettings>::encode(*settings);
    // Fields holding nullopt are left out rather than written as null.
    EXPECT_TRUE(written.contains(R"("companyInfo":{"company_name":"Acme"})")) << written.toStdString();
}

TEST(AppSettings, ReadingFollowsTheDecodeRules)
{
    struct Case
    {
        const char *json;
        std::optional<AppSettings> expected;
    };
    AppSettings week;
    week.projectGroupBy = ProjectGroupBy::week;
    AppSettings bigPictures;
    bigPictures.report.imageSize = 300;
    AppSettings byProjectDate;
    byProjectDate.projectSoryBy = ProjectSoryBy::projectDate;
    const std::optional<AppSettings> fails;

    // Each row is decoded and compared with its expected value; nullopt means decoding must fail.
    // Note that 300.0 is accepted as 300, while 300.5, "300" and null fall back to 200.
    const QList<Case> cases = {
        {"{}", AppSettings()},
        {R"({"projectGroupBy":"Week"})", week},
        {R"({"projectSoryBy":"Project Date"})", byProjectDate},
        {R"({"report":{"imageSize":300}})", bigPictures},
        {R"({"report":{"imageSize":300.0}})", bigPictures},
        {R"({"report":null,"identifiers":null,"companyInfo":null,"projectGroupBy":null})", AppSettings()},
        {R"({"extra":1,"report":{"imageSize":300,"unit":"pt"}})", bigPictures},
        // A damaged value takes its default; enumerations match their raw values exactly.
        {R"({"projectSoryBy":"created date","projectGroupBy":"Week"})", week},
        {R"({"projectGroupBy":"Daily","report":{"imageSize":300}})", bigPictures},
        {R"({"projectGroupBy":1,"projectSoryBy":"Project Date"})", byProjectDate},
        {R"({"report":{},"projectGroupBy":"Week"})", week},
        {R"({"report":{"imageSize":null}})", AppSettings()},
        {R"({"report":{"imageSize":"300"}})", AppSettings()},
        {R"({"report":{"imageSize":300.5}})", AppSettings()},
        {R"({"report":"big","projectGroupBy":"Week"})", week},
        {R"({"companyInfo":"Acme"})", AppSettings()},
        // Not an object at all.
        {"[]", fails},
        {"\"settings\"", fails},
        {"{not json", fails},
    };
    // The JSON text is printed with any failure to identify the row.
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.json), c.expected) << c.json;
}

TEST(AppSettings, OneDamagedFieldNeverCostsTheCompanyDetailsOrTheOtherWords)
{
    // Each group holds one damaged field next to valid ones.
    const std::optional<AppSettings> settings = decode(
        R"({"projectGroupBy":"Yearly","projectSoryBy":"Project Date",)"
        R"("companyInfo":{"company_name":"Acme","auditor_name":7,"logo_image_path":"company_logo.png"},)"
        R"("identifiers":{"issue":"Snag","issues":null,"identified":"found","assignedToLabel":"To"},)"
        R"("report":{"imageSize":"large"}})");
    ASSERT_TRUE(settings);
    // The unknown "Yearly" falls back to none.
    EXPECT_EQ(settings->projectGroupBy, ProjectGroupBy::none);
    EXPECT_EQ(settings->projectSoryBy, ProjectSoryBy::projectDate);
    EXPECT_EQ(settings->companyInfo.companyName, QStringLiteral("Acme"));
    // The number 7 where text is expected becomes nullopt, while the logo path beside it is kept.
    EXPECT_EQ(settings->companyInfo.auditorName, std::nullopt);
    EXPECT_EQ(settings->companyInfo.logoImagePath, QStringLiteral("company_logo.png"));
    EXPECT_EQ(settings->identifiers.issue, QStringLiteral("Snag"));
    // A null issues takes its default, and so does the missing preparedForLabel.
    EXPECT_EQ(settings->identifiers.issues, QStringLiteral("Issues"));
    EXPECT_EQ(settings->identifiers.identified, QStringLiteral("found"));
    EXPECT_EQ(settings->identifiers.assignedToLabel, QStringLiteral("To"));
    EXPECT_EQ(settings->identifiers.preparedForLabel, QStringLiteral("Prepared for"));
    // "large" is not a number, so imageSize keeps 200.
    EXPECT_EQ(settings->report.imageSize, 200);
}

TEST(AppSettings, EveryFieldSurvivesARoundTrip)
{
    AppSettings settings;
    settings.projectGroupBy = ProjectGroupBy::month;
    settings.projectSoryBy = ProjectSoryBy::projectDate;
    // The non-ASCII characters check that text survives encoding.
    settings.companyInfo = {QStringLiteral("Acme «Ltd»"), QStringLiteral("Jo"), QStringLiteral("company_logo.png"),
                            QStringLiteral("user_signature.png")};
    settings.identifiers = {QStringLiteral("Snag"), QStringLiteral("Snags"), QStringLiteral("Found"),
                            QStringLiteral("For"), QStringLiteral("By")};
    // A negative size is written and read back unchanged; neither direction checks the range.
    settings.report.imageSize = -5;
    EXPECT_EQ(JsonCodec<AppSettings>::decode(*JsonCodec<AppSettings>::encode(settings)), settings);
}

} // namespace
} // namespace plumbrook
