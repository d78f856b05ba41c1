#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace plumbrook {

/** How the project list is grouped; stored as its raw value. */
enum class ProjectGroupBy { none, month, week };
/** Which date the project list groups and sorts by; stored as its raw value. */
enum class ProjectSoryBy { createdDate, projectDate };

QString rawValue(ProjectGroupBy value);
QString rawValue(ProjectSoryBy value);
std::optional<ProjectGroupBy> projectGroupByFromRaw(const QString &raw);
std::optional<ProjectSoryBy> projectSoryByFromRaw(const QString &raw);
/** Every case, in declaration order. */
QList<ProjectGroupBy> allProjectGroupBy();
QList<ProjectSoryBy> allProjectSoryBy();

/** Company details; every field optional, left out of the JSON when absent. */
struct CompanyDetailSetings
{
    std::optional<QString> companyName;
    std::optional<QString> auditorName;
    /** File name inside Documents/appImages. */
    std::optional<QString> logoImagePath;
    /** File name inside Documents/appImages. */
    std::optional<QString> signatureImagePath;

    friend bool operator==(const CompanyDetailSetings &, const CompanyDetailSetings &) = default;
};

/** The words the report uses. */
struct IdentifierSetting
{
    QString issue = QStringLiteral("Issue");
    QString issues = QStringLiteral("Issues");
    QString identified = QStringLiteral("Identified");
    QString assignedToLabel = QStringLiteral("Assigned to");
    QString preparedForLabel = QStringLiteral("Prepared for");

    friend bool operator==(const IdentifierSetting &, const IdentifierSetting &) = default;
};

struct ReportSettings
{
    /** The report's picture size. */
    qint64 imageSize = 200;

    friend bool operator==(const ReportSettings &, const ReportSettings &) = default;
};

/** The user's settings, stored whole as JSON under "app_settings". A plain value. */
struct AppSettings
{
    ProjectGroupBy projectGroupBy = ProjectGroupBy::none;
    ProjectSoryBy projectSoryBy = ProjectSoryBy::createdDate;
    CompanyDetailSetings companyInfo;
    IdentifierSetting identifiers;
    ReportSettings report;

    friend bool operator==(const AppSettings &, const AppSettings &) = default;
};

/** The JSON document of the settings: all five keys, company details only where present. */
nlohmann::ordered_json toJson(const AppSettings &settings);

/**
 * Reads a settings document, field by field: a missing, null or damaged value takes its default
 * and every other field is kept. Only a document that is not a JSON object reads as none.
 * Unknown keys are ignored.
 */
std::optional<AppSettings> appSettingsFromJson(const nlohmann::json &document);

/** How a value kept under a key of the key-value store is encoded and decoded. */
template <typename T>
struct JsonCodec;

template <>
struct JsonCodec<AppSettings>
{
    /** Compact JSON; none when the encoder fails. */
    static std::optional<QByteArray> encode(const AppSettings &settings);
    static std::optional<AppSettings> decode(const QByteArray &data);
    /**
     * A record from outside (a backup's), taken whole or not at all: none unless every field
     * present is of the kind the app writes for it. A missing or null field takes its default,
     * a missing or null company detail is absent; the five words and the picture size are
     * required within their objects. Unknown keys are ignored.
     */
    static std::optional<AppSettings> decodeWhole(const QByteArray &data);
};

} // namespace plumbrook
