#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace plumbrook {

/** One photograph of a report issue. */
struct ReportIssueImage
{
    std::optional<QString> id;
    std::optional<QString> issueId;
    /** The photograph file; the report preview swaps in its prepared copy. */
    std::optional<QUrl> location;
    QDateTime createdAt;

    friend bool operator==(const ReportIssueImage &, const ReportIssueImage &) = default;
};

/** One issue of the report, with its photographs oldest first. */
struct ReportIssueModel
{
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> comment;
    std::optional<QString> assignee;
    std::optional<QUrl> thumbImage;
    std::optional<QDateTime> createdAt;
    QList<ReportIssueImage> images;

    friend bool operator==(const ReportIssueModel &, const ReportIssueModel &) = default;
};

/**
 * Everything a report template learns about one project. A plain value: copying it copies its
 * lists, and nothing in it refers to the store. Its JSON form (toJson) is the contract with
 * every template.
 */
struct ReportDataModel
{
    Q_GADGET
    QML_VALUE_TYPE(reportDataModel)
    Q_PROPERTY(QString projectName MEMBER projectName CONSTANT)
    Q_PROPERTY(QString issueSummary READ issueSummaryText CONSTANT)
    Q_PROPERTY(int issueCount READ issueCount CONSTANT)
    Q_PROPERTY(qint64 imageSize MEMBER imageSize CONSTANT)

public:
    QString projectName;
    std::optional<QString> projectDescription;
    std::optional<QString> companyName;
    std::optional<QUrl> companyLogo;
    std::optional<QUrl> userSignature;
    std::optional<QString> auditorName;
    std::optional<QString> preparedForLabel;
    std::optional<QString> assignedToLabel;
    std::optional<QString> issueSummary;
    std::optional<QString> projectDate;
    std::optional<QString> description;
    std::optional<QString> jobReference;
    std::optional<QString> location;
    std::optional<QString> clientName;
    QList<ReportIssueModel> issues;
    qint64 imageSize = 0;
    /**
     * Pixels a point of the pictures the record names, once they are prepared: the page is told
     * it beside the record, so that each picture prints at its size in points. Not in the JSON.
     */
    double pictureScale = 1.0;

    QString issueSummaryText() const { return issueSummary.value_or(QString()); }
    int issueCount() const { return static_cast<int>(issues.size()); }

    friend bool operator==(const ReportDataModel &, const ReportDataModel &) = default;
};

namespace report {

/** 00:00:00 UTC on 1 January 2001, the origin of the report's dates. */
QDateTime referenceDate();
/** Seconds (with fraction) since the reference date, as the JSON carries dates. */
double secondsSinceReferenceDate(const QDateTime &date);
QDateTime dateFromReferenceSeconds(double seconds);

/**
 * The JSON object of a record: absent members are left out (never null), dates are numbers of
 * seconds since the reference date, URLs their absolute text.
 */
nlohmann::ordered_json toJson(const ReportIssueImage &image);
nlohmann::ordered_json toJson(const ReportIssueModel &issue);
nlohmann::ordered_json toJson(const ReportDataModel &data);

/** The compact JSON text handed to a template. */
QByteArray encode(const ReportDataModel &data);

/** Reads a record back; none when a required member is missing or a member has the wrong form. */
std::optional<ReportDataModel> decode(const QByteArray &json);

} // namespace report
} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::ReportDataModel)
