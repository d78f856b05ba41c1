/*
 * Converts AppSettings to and from JSON with nlohmann::json. Writing builds an ordered document
 * with fixed key names: enumerations become their raw text, and company fields that are absent are
 * left out. Reading goes field by field through readAppSettingsFields, whose helpers throw
 * DecodeFailure naming the key that failed. decode logs such a failure and leaves that field at
 * its default, while decodeWhole rejects the whole record at the first failure. Both return
 * nothing for bytes that do not parse or a document that is not an object.
 */
#include "foundation/settings/AppSettings.h"

#include "foundation/Logging.h"

#include <cmath>
#include <limits>

namespace plumbrook {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

/** Reading fails as a whole; this carries the first reason out. */
struct DecodeFailure
{
    // Points at a string literal, either a field key or a section name, so it never dangles.
    const char *reason;
};

const json *member(const json &object, const char *key)
{
    // nlohmann's find gives end() on a value that is not an object, so a non-object also yields
    // null here.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The pointer must not be null; every caller passes the address of a reference.
const json &requiredObject(const json *value, const char *what)
{
    if (!value->is_object())
        throw DecodeFailure{what};
    return *value;
}

QString requiredText(const json &object, const char *key)
{
    const json *value = member(object, key);
    // A null value fails here just as a missing one does, unlike optionalText.
    if (!value || !value->is_string())
        throw DecodeFailure{key};
    return fromUtf8(value->get<std::string>());
}

std::optional<QString> optionalText(const json &object, const char *key)
{
    const json *value = member(object, key);
    // Missing and null both mean "not set"; only a present non-string value is a failure.
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw DecodeFailure{key};
    return fromUtf8(value->get<std::string>());
}

qint64 requiredWholeNumber(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        throw DecodeFailure{key};
    if (value->is_number_integer()) {
        // An unsigned value above the qint64 maximum, such as 2^63, is rejected instead of
        // wrapping to a negative number.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw DecodeFailure{key};
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Floats count only when finite, whole and below 9.2e18 in size. That bound sits under the
        // qint64 maximum of about 9.22e18, so the cast below cannot overflow: 1024.0 gives 1024,
        // while 1024.5 or a text "1024" fails.
        const bool whole = std::isfinite(number) && std::trunc(number) == number
            && std::fabs(number) < 9.2e18;
        if (whole)
            return qint64(number);
    }
    throw DecodeFailure{key};
}

/** An enumeration case from a text equal to one of its raw values. */
template <typename FromRaw>
auto requiredRawValue(const json &value, const char *key, FromRaw fromRaw)
{
    if (!value.is_string())
        throw DecodeFailure{key};
    // fromRaw returns an optional; an empty one means the text matched no case.
    auto parsed = fromRaw(fromUtf8(value.get<std::string>()));
    if (!parsed)
        throw DecodeFailure{key};
    return *parsed;
}

} // namespace

QString rawValue(ProjectGroupBy value)
{
    // These texts are what the stored document holds. Changing one makes records already stored
    // fail this field on reading, and decode then gives it its default.
    switch (value) {
    case ProjectGroupBy::none:
        return QStringLiteral("None");
    case ProjectGroupBy::month:
        return QStringLiteral("Month");
    case ProjectGroupBy::week:
        return QStringLiteral("Week");
    }
    // Reached only for a value outside the listed cases; the empty text matches no raw value when
    // read back.
    return {};
}

QString rawValue(ProjectSoryBy value)
{
    switch (value) {
    case ProjectSoryBy::createdDate:
        return QStringLiteral("Created Date");
    case ProjectSoryBy::projectDate:
        return QStringLiteral("Project Date");
    }
    return {};
}

QList<ProjectGroupBy> allProjectGroupBy()
{
    return {ProjectGroupBy::none, ProjectGroupBy::month, ProjectGroupBy::week};
}

QList<ProjectSoryBy> allProjectSoryBy()
{
    return {ProjectSoryBy::createdDate, ProjectSoryBy::projectDate};
}

std::optional<ProjectGroupBy> projectGroupByFromRaw(const QString &raw)
{
    // Exact, case-sensitive match against every case: "month" does not match "Month".
    for (ProjectGroupBy value : allProjectGroupBy()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

std::optional<ProjectSoryBy> projectSoryByFromRaw(const QString &raw)
{
    for (ProjectSoryBy value : allProjectSoryBy()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

ordered_json toJson(const AppSettings &settings)
{
    // ordered_json keeps insertion order, so keys are written in the order they are set below.
    ordered_json company = ordered_json::object();
    // Absent company fields are left out rather than written as null; reading treats absent and
    // null alike.
    const auto putIfPresent = [&company](const char *key, const std::optional<QString> &value) {
        if (value)
            company[key] = utf8(*value);
    };
    putIfPresent("company_name", settings.companyInfo.companyName);
    putIfPresent("auditor_name", settings.companyInfo.auditorName);
    putIfPresent("logo_image_path", settings.companyInfo.logoImagePath);
    putIfPresent("signature_image_path", settings.companyInfo.signatureImagePath);

    ordered_json identifiers = ordered_json::object();
    // Identifier texts are always written, because reading requires each of them to be a string.
    identifiers["issue"] = utf8(settings.identifiers.issue);
    identifiers["issues"] = utf8(settings.identifiers.issues);
    identifiers["identified"] = utf8(settings.identifiers.identified);
    identifiers["assignedToLabel"] = utf8(settings.identifiers.assignedToLabel);
    identifiers["preparedForLabel"] = utf8(settings.identifiers.preparedForLabel);

    ordered_json report = ordered_json::object();
    report["imageSize"] = settings.report.imageSize;

    ordered_json document = ordered_json::object();
    document["projectGroupBy"] = utf8(rawValue(settings.projectGroupBy));
    document["projectSoryBy"] = utf8(rawValue(settings.projectSoryBy));
    document["companyInfo"] = std::move(company);
    document["identifiers"] = std::move(identifiers);
    document["report"] = std::move(report);
    return document;
}

namespace {

/** Field by field; `whole` stops at the first field that does not decode. */
AppSettings readAppSettingsFields(const json &document, bool whole)
{
    // Starts from the default record, so every field that is missing or fails to decode keeps its
    // default.
    AppSettings settings;
    const auto field = [whole](const char *key, auto read) {
        try {
            read();
        } catch (const DecodeFailure &failure) {
            // In whole mode the first failure leaves the function, so decodeWhole can reject the
            // record; otherwise it is logged and reading goes on.
            if (whole)
                throw;
            qCWarning(lcSettings) << "Settings field" << key << "does not decode at" << failure.reason
                                  << "- it takes its default";
        }
    };
    const auto readKey = [&document, &field](const char *key, auto apply) {
        const json *value = member(document, key);
        // A missing or null top-level key keeps its default without any warning.
        if (!value || value->is_null())
            return;
        field(key, [&] { apply(*value); });
    };

    readKey("projectGroupBy", [&](const json &value) {
        settings.projectGroupBy = requiredRawValue(value, "projectGroupBy", projectGroupByFromRaw);
    });
    readKey("projectSoryBy", [&](const json &value) {
        settings.projectSoryBy = requiredRawValue(value, "projectSoryBy", projectSoryByFromRaw);
    });
    readKey("companyInfo", [&](const json &value) {
        // A companyInfo that is not an object fails as one field. Inside an object each company
        // field is read on its own, so a bad name costs only that name.
        const json &object = requiredObject(&value, "companyInfo");
        CompanyDetailSetings &company = settings.companyInfo;
        field("company_name", [&] { company.companyName = optionalText(object, "company_name"); });
        field("auditor_name", [&] { company.auditorName = optionalText(object, "auditor_name"); });
        field("logo_image_path", [&] { company.logoImagePath = optionalText(object, "logo_image_path"); });
        field("signature_image_path", [&] { company.signatureImagePath = optionalText(object, "signature_image_path"); });
    });
    readKey("identifiers", [&](const json &value) {
        const json &object = requiredObject(&value, "identifiers");
        IdentifierSetting &words = settings.identifiers;
        field("issue", [&] { words.issue = requiredText(object, "issue"); });
        field("issues", [&] { words.issues = requiredText(object, "issues"); });
        field("identified", [&] { words.identified = requiredText(object, "identified"); });
        field("assignedToLabel", [&] { words.assignedToLabel = requiredText(object, "assignedToLabel"); });
        field("preparedForLabel", [&] { words.preparedForLabel = requiredText(object, "preparedForLabel"); });
    });
    readKey("report", [&](const json &value) {
        const json &object = requiredObject(&value, "report");
        // The report section has no inner field wrapper. A bad imageSize is caught by the outer
        // field for "report" and logged with "imageSize" as the reason.
        settings.report.imageSize = requiredWholeNumber(object, "imageSize");
    });
    return settings;
}

} // namespace

std::optional<AppSettings> appSettingsFromJson(const json &document)
{
    // Any JSON value that is not an object, such as an array or a number, gives no settings at
    // all.
    if (!document.is_object())
        return std::nullopt;
    // Field by field: one damaged value costs that value only, never the rest of the record
    // (the company details above all), since the next save writes the whole record back.
    return readAppSettingsFields(document, false);
}

std::optional<QByteArray> JsonCodec<AppSettings>::encode(const AppSettings &settings)
{
    try {
        // dump throws a json exception for text that is not valid UTF-8; that is caught below and
        // no bytes are returned.
        const std::string text = toJson(settings).dump();
        return QByteArray::fromStdString(text);
    } catch (const json::exception &e) {
        qCWarning(lcSettings) << "Settings could not be encoded:" << e.what();
        return std::nullopt;
    }
}

std::optional<AppSettings> JsonCodec<AppSettings>::decode(const QByteArray &data)
{
    // With exceptions off, bad or empty input gives a discarded value instead of a throw.
    const json document = json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    return appSettingsFromJson(document);
}

std::optional<AppSettings> JsonCodec<AppSettings>::decodeWhole(const QByteArray &data)
{
    const json document = json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    // A discarded value is not an object, so this one check covers both bytes that fail to parse
    // and a document of the wrong type.
    if (!document.is_object())
        return std::nullopt;
    try {
        // Strict mode: the first field that does not decode ends the read, and the failure's
        // reason is logged.
        return readAppSettingsFields(document, true);
    } catch (const DecodeFailure &failure) {
        qCWarning(lcSettings) << "A settings record from outside does not decode at" << failure.reason;
        return std::nullopt;
    }
}

} // namespace plumbrook
