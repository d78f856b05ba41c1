/*
 * Converts report records to and from the JSON that templates read. Writing builds ordered_json
 * objects member by member, so keys come out in the order they are written and optionals that are
 * not set are skipped; encode() dumps the result compactly. Reading parses without exceptions,
 * then walks the document with small readers that throw DecodeFailure naming the key at fault.
 * decode() catches that, or any nlohmann exception, logs it and returns none, so a record is read
 * whole or not at all. Dates on both sides are seconds from the 2001 reference date, and they are
 * held in UTC after reading.
 */
#include "report/record/ReportDataModel.h"

#include "report/record/ReportLogging.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace plumbrook::report {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr qint64 referenceMsecsSinceEpoch = 978307200000; // 2001-01-01T00:00:00Z

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// URLs travel as their fully percent-encoded text.
ordered_json urlJson(const QUrl &url)
{
    return utf8(url.toString(QUrl::FullyEncoded));
}

// Example: one day after the reference date is 86400000 ms, a whole multiple of 1000, so 86400.
// 1.5 s after is 1500 ms, so the double 1.5. Two seconds before is -2000 ms, still whole, so -2.
ordered_json dateJson(const QDateTime &date)
{
    // Whole seconds are written as integers (86400, not 86400.0): the same number to any reader.
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceMsecsSinceEpoch;
    if (msecs % 1000 == 0)
        return msecs / 1000;
    return secondsSinceReferenceDate(date);
}

// Writes the key only when the optional is set, using convert to turn the held value into its JSON
// form.
template <typename T, typename Convert>
void putOptional(ordered_json &object, const char *key, const std::optional<T> &value, Convert convert)
{
    if (value)
        object[key] = convert(*value);
}

void putText(ordered_json &object, const char *key, const std::optional<QString> &value)
{
    putOptional(object, key, value, utf8);
}

void putUrl(ordered_json &object, const char *key, const std::optional<QUrl> &value)
{
    putOptional(object, key, value, urlJson);
}

/** Reading fails as a whole; this carries the reason out. */
struct DecodeFailure
{
    const char *key;
};

// A null member reads like a missing one. Asking anything of a value that is not an object throws
// under the key that was asked for.
const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        throw DecodeFailure{key};
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Required members must be present and not null.
const json &required(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        throw DecodeFailure{key};
    return *value;
}

// Only a JSON string is accepted; numbers are not turned into text.
QString textOf(const json &value, const char *key)
{
    if (!value.is_string())
        throw DecodeFailure{key};
    return QString::fromStdString(value.get<std::string>());
}

// Parsed strictly; text that QUrl finds invalid fails the whole record under this key.
QUrl urlOf(const json &value, const char *key)
{
    const QUrl url(textOf(value, key), QUrl::StrictMode);
    if (!url.isValid())
        throw DecodeFailure{key};
    return url;
}

// Integers and floats are both accepted, since get<double> converts either.
// dateFromReferenceSeconds then rounds the value to whole milliseconds.
QDateTime dateOf(const json &value, const char *key)
{
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw DecodeFailure{key};
    return dateFromReferenceSeconds(value.get<double>());
}

std::optional<QString> optionalText(const json &object, const char *key)
{
    const json *value = member(object, key);
    return value ? std::optional(textOf(*value, key)) : std::nullopt;
}

std::optional<QUrl> optionalUrl(const json &object, const char *key)
{
    const json *value = member(object, key);
    return value ? std::optional(urlOf(*value, key)) : std::nullopt;
}

const json &requiredArray(const json &object, const char *key)
{
    const json &value = required(object, key);
    if (!value.is_array())
        throw DecodeFailure{key};
    return value;
}

// An array element that is not an object fails at its first lookup, so the failure names "id"
// rather than the array. An image must have createdAt.
ReportIssueImage imageFrom(const json &object)
{
    ReportIssueImage image;
    image.id = optionalText(object, "id");
    image.issueId = optionalText(object, "issueId");
    image.location = optionalUrl(object, "location");
    image.createdAt = dateOf(required(object, "createdAt"), "createdAt");
    return image;
}

// Unlike an image, an issue may lack createdAt. Its images array is required even when it is
// empty.
ReportIssueModel issueFrom(const json &object)
{
    ReportIssueModel issue;
    issue.id = optionalText(object, "id");
    issue.title = optionalText(object, "title");
    issue.comment = optionalText(object, "comment");
    issue.assignee = optionalText(object, "assignee");
    issue.thumbImage = optionalUrl(object, "thumbImage");
    if (const json *created = member(object, "createdAt"))
        issue.createdAt = dateOf(*created, "createdAt");
    for (const json &image : requiredArray(object, "images"))
        issue.images.append(imageFrom(image));
    return issue;
}

// Only projectName, issues and imageSize are required. pictureScale is not read and keeps its
// default of 1.0.
ReportDataModel dataFrom(const json &object)
{
    ReportDataModel data;
    data.projectName = textOf(required(object, "projectName"), "projectName");
    data.projectDescription = optionalText(object, "projectDescription");
    data.companyName = optionalText(object, "companyName");
    data.companyLogo = optionalUrl(object, "companyLogo");
    data.userSignature = optionalUrl(object, "userSignature");
    data.auditorName = optionalText(object, "auditorName");
    data.preparedForLabel = optionalText(object, "preparedForLabel");
    data.assignedToLabel = optionalText(object, "assignedToLabel");
    data.issueSummary = optionalText(object, "issueSummary");
    data.projectDate = optionalText(object, "projectDate");
    data.description = optionalText(object, "description");
    data.jobReference = optionalText(object, "jobReference");
    data.location = optionalText(object, "location");
    data.clientName = optionalText(object, "clientName");
    for (const json &issue : requiredArray(object, "issues"))
        data.issues.append(issueFrom(issue));
    // A fractional size is refused. 1500 reads, but 1500.0 does not, because nlohmann keeps a
    // number written with a decimal point as a float.
    const json &size = required(object, "imageSize");
    if (!size.is_number_integer())
        throw DecodeFailure{"imageSize"};
    data.imageSize = size.get<qint64>();
    return data;
}

} // namespace

QDateTime referenceDate()
{
    return QDateTime::fromMSecsSinceEpoch(referenceMsecsSinceEpoch, QTimeZone::utc());
}

// The millisecond difference divided by 1000: 1500 ms after the reference gives 1.5.
double secondsSinceReferenceDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - referenceMsecsSinceEpoch) / 1000.0;
}

// Rounded to the nearest millisecond: 0.25 gives 250 ms past the reference.
QDateTime dateFromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(referenceMsecsSinceEpoch + qint64(std::llround(seconds * 1000.0)),
                                          QTimeZone::utc());
}

// createdAt is always written, matching imageFrom, which requires it.
ordered_json toJson(const ReportIssueImage &image)
{
    ordered_json object = ordered_json::object();
    putText(object, "id", image.id);
    putText(object, "issueId", image.issueId);
    putUrl(object, "location", image.location);
    object["createdAt"] = dateJson(image.createdAt);
    return object;
}

ordered_json toJson(const ReportIssueModel &issue)
{
    ordered_json object = ordered_json::object();
    putText(object, "id", issue.id);
    putText(object, "title", issue.title);
    putText(object, "comment", issue.comment);
    putText(object, "assignee", issue.assignee);
    putUrl(object, "thumbImage", issue.thumbImage);
    putOptional(object, "createdAt", issue.createdAt, dateJson);
    ordered_json images = ordered_json::array();
    for (const ReportIssueImage &image : issue.images)
        images.push_back(toJson(image));
    object["images"] = std::move(images);
    return object;
}

// Members are written in the order dataFrom reads them. projectName, issues and imageSize are
// always present, so the output has every member dataFrom requires.
ordered_json toJson(const ReportDataModel &data)
{
    ordered_json object = ordered_json::object();
    object["projectName"] = utf8(data.projectName);
    putText(object, "projectDescription", data.projectDescription);
    putText(object, "companyName", data.companyName);
    putUrl(object, "companyLogo", data.companyLogo);
    putUrl(object, "userSignature", data.userSignature);
    putText(object, "auditorName", data.auditorName);
    putText(object, "preparedForLabel", data.preparedForLabel);
    putText(object, "assignedToLabel", data.assignedToLabel);
    putText(object, "issueSummary", data.issueSummary);
    putText(object, "projectDate", data.projectDate);
    putText(object, "description", data.description);
    putText(object, "jobReference", data.jobReference);
    putText(object, "location", data.location);
    putText(object, "clientName", data.clientName);
    ordered_json issues = ordered_json::array();
    for (const ReportIssueModel &issue : data.issues)
        issues.push_back(toJson(issue));
    object["issues"] = std::move(issues);
    object["imageSize"] = data.imageSize;
    return object;
}

QByteArray encode(const ReportDataModel &data)
{
    // Invalid UTF-8 cannot come from QString; replace rather than throw, to be safe.
    const std::string text = toJson(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

std::optional<ReportDataModel> decode(const QByteArray &text)
{
    // With the last argument false, a parse error does not throw; it yields a discarded value
    // instead.
    const json document = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (document.is_discarded()) {
        qCWarning(lcReport) << "Report record is not JSON";
        return std::nullopt;
    }
    // An nlohmann exception raised while reading is reported and answered the same way as a bad
    // member.
    try {
        return dataFrom(document);
    } catch (const DecodeFailure &failure) {
        qCWarning(lcReport) << "Report record has a bad member:" << failure.key;
    } catch (const json::exception &error) {
        qCWarning(lcReport) << "Report record cannot be read:" << error.what();
    }
    return std::nullopt;
}

} // namespace plumbrook::report
