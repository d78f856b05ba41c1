/*
 * Tests the JSON form of ReportDataModel. encode must match a golden file byte for byte, leave out
 * absent optional members, and always write projectName, issues and imageSize. Dates are written
 * as seconds from 2001-01-01 UTC and locations as file URLs. decode must give back an equal record
 * and reject wrong shapes. fullRecord puts present and absent members side by side in one
 * document.
 */
#include "report/record/ReportDataModel.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using nlohmann::json;

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), QTimeZone::utc());
}

/** A record with every member set, the one absent member of each kind left out. */
ReportDataModel fullRecord()
{
    ReportIssueImage first;
    first.id = QStringLiteral("IMG-1");
    first.issueId = QStringLiteral("ISSUE-1");
    first.location = QUrl::fromLocalFile(QStringLiteral("/data/Plumbrook/Documents/images/A B.jpeg"));
    // One day after the 2001 reference date, so it encodes as the whole number 86400.
    first.createdAt = utc(2001, 1, 2, 0, 0, 0);

    ReportIssueImage second;
    second.issueId = QStringLiteral("ISSUE-1");
    // Carries milliseconds, so the encoding must keep a fractional part; this image also has no id
    // and no location.
    second.createdAt = utc(2024, 3, 5, 10, 20, 30, 250);

    ReportIssueModel issue;
    issue.title = QStringLiteral("Cracked tile");
    issue.comment = QStringLiteral("North wall, \"upstairs\"");
    issue.assignee = QStringLiteral("Kim");
    issue.thumbImage = first.location;
    issue.createdAt = utc(2024, 3, 5, 9, 0, 0);
    issue.images = {first, second};

    ReportIssueModel bare;
    bare.title = QStringLiteral("Loose rail");

    ReportDataModel data;
    data.projectName = QStringLiteral("Site B");
    data.projectDescription = QStringLiteral("Snagging, phase 2");
    data.companyName = QStringLiteral("Tarn & Wick");
    data.companyLogo = QUrl::fromLocalFile(QStringLiteral("/data/Plumbrook/Documents/appImages/company_logo.png"));
    data.auditorName = QStringLiteral("Jory Tennant");
    data.preparedForLabel = QStringLiteral("Prepared for");
    data.assignedToLabel = QStringLiteral("Assigned to");
    data.issueSummary = QStringLiteral("2 Issues Identified");
    data.projectDate = QStringLiteral("Tuesday, March 5, 2024");
    data.location = QStringLiteral("New York");
    data.clientName = QStringLiteral("Ada");
    data.issues = {issue, bare};
    data.imageSize = 200;
    return data;
}

QByteArray golden()
{
    // REPORT_GOLDEN_DIR is pasted into the literal at build time; trimming means a final newline
    // in the file does not matter.
    QFile file(QStringLiteral(REPORT_GOLDEN_DIR "/report.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll().trimmed();
}

TEST(ReportJson, MatchesTheGoldenFile)
{
    EXPECT_EQ(report::encode(fullRecord()).toStdString(), golden().toStdString());
}

TEST(ReportJson, AbsentMembersAreLeftOutAndRequiredOnesAlwaysWritten)
{
    ReportDataModel empty;
    empty.imageSize = 200;
    // Required members appear even when empty, in the order projectName, issues, imageSize.
    EXPECT_EQ(report::encode(empty), QByteArray(R"({"projectName":"","issues":[],"imageSize":200})"));

    const json issue = report::toJson(ReportIssueModel());
    // An issue with nothing set still writes an empty images array.
    EXPECT_EQ(issue.dump(), R"({"images":[]})");

    const json document = json::parse(report::encode(fullRecord()).toStdString());
    for (const char *absent : {"userSignature", "description"})
        EXPECT_FALSE(document.contains(absent)) << absent;
    EXPECT_FALSE(document["issues"][0].contains("id"));
    EXPECT_FALSE(document["issues"][0]["images"][1].contains("location"));
    EXPECT_FALSE(document["issues"][1].contains("createdAt"));
}

TEST(ReportJson, DatesCountSecondsFrom2001AndUrlsAreAbsoluteFileUrls)
{
    const json document = json::parse(report::encode(fullRecord()).toStdString());
    const json &images = document["issues"][0]["images"];
    EXPECT_TRUE(images[0]["createdAt"].is_number_integer());
    EXPECT_EQ(images[0]["createdAt"].get<int>(), 86400);
    EXPECT_DOUBLE_EQ(images[1]["createdAt"].get<double>(), 731326830.25);
    // The space in the file name is percent-encoded.
    EXPECT_EQ(images[0]["location"].get<std::string>(), "file:///data/Plumbrook/Documents/images/A%20B.jpeg");
    // The Unix epoch lies before the reference date, so the count is negative.
    EXPECT_EQ(report::secondsSinceReferenceDate(utc(1970, 1, 1, 0, 0, 0)), -978307200.0);
}

TEST(ReportJson, ReadsBackWhatItWrites)
{
    const ReportDataModel data = fullRecord();
    const std::optional<ReportDataModel> read = report::decode(report::encode(data));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, data);
}

TEST(ReportJson, ReadingRejectsMissingRequiredMembersAndWrongForms)
{
    // In order: text that is not JSON, an array, each required member missing in turn, a
    // fractional imageSize, an issue without images, an image without createdAt, a createdAt that
    // is not a number, and a projectName of the wrong type.
    const char *const bad[] = {
        "not json",
        R"([])",
        R"({"issues":[],"imageSize":200})",
        R"({"projectName":"A","imageSize":200})",
        R"({"projectName":"A","issues":[]})",
        R"({"projectName":"A","issues":[],"imageSize":2.5})",
        R"({"projectName":"A","issues":[{"title":"x"}],"imageSize":200})",
        R"({"projectName":"A","issues":[{"images":[{"id":"i"}]}],"imageSize":200})",
        R"({"projectName":"A","issues":[{"images":[{"createdAt":"yesterday"}]}],"imageSize":200})",
        R"({"projectName":7,"issues":[],"imageSize":200})",
    };
    for (const char *text : bad)
        EXPECT_FALSE(report::decode(QByteArray(text)).has_value()) << text;
    // Unknown members are ignored rather than rejected.
    EXPECT_TRUE(report::decode(QByteArray(R"({"projectName":"A","issues":[],"imageSize":200,"extra":1})")).has_value());
}

} // namespace
} // namespace plumbrook
