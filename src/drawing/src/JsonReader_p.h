#pragma once

#include "limnery/Color.h"
#include "limnery/DrawingJson.h"
#include "limnery/ShapeTransform.h"

#include <nlohmann/json.hpp>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace limnery::detail {

using Json = nlohmann::json;

/**
 * Where a value sits in the document, as a chain of stack-allocated links;
 * the text is only built when a read fails.
 */
struct JsonPath
{
    const JsonPath *parent = nullptr;
    const char *key = nullptr;
    std::size_t index = 0;
    bool isIndex = false;

    JsonPath child(const char *name) const { return {this, name, 0, false}; }
    JsonPath at(std::size_t i) const { return {this, nullptr, i, true}; }
    QString toString() const;
};

/** Thrown inside a read and caught by the document reader; never leaves the engine. */
struct ReadFailure
{
    DecodingError error;
};

[[noreturn]] void fail(DecodingError::Kind kind, const JsonPath &path, const char *detail);

/**
 * JSON cannot hold a number that overflows a double, and the parser rejects
 * the whole text. Each such number is replaced by a marker value instead, so
 * that only the element holding it is malformed. None when there is none.
 */
std::optional<std::string> markOverflowingNumbers(std::string_view text);

/** Whether arrays and objects nest deeper than `limit` anywhere in the text (strings skipped). */
bool nestsDeeperThan(std::string_view text, int limit);
bool isNonFiniteMarker(const Json &value);

double readNumber(const Json &value, const JsonPath &path);
std::int64_t readInteger(const Json &value, const JsonPath &path);
QString readString(const Json &value, const JsonPath &path);
bool readBool(const Json &value, const JsonPath &path);
QPointF readPoint(const Json &value, const JsonPath &path);
QSizeF readSize(const Json &value, const JsonPath &path);
QRectF readRect(const Json &value, const JsonPath &path);
Color readColor(const Json &value, const JsonPath &path);
ShapeTransform readTransform(const Json &value, const JsonPath &path);
std::vector<double> readNumbers(const Json &value, const JsonPath &path);
const Json &readArray(const Json &value, const JsonPath &path);

/** Typed access to the keys of one JSON object; a null counts as missing for optional keys. */
class ObjectReader
{
public:
    ObjectReader(const Json &value, const JsonPath &path);

    const JsonPath &path() const { return m_path; }
    /** Missing: key not found; null: value not found. */
    const Json &required(const char *key) const;
    /** Missing or null: nullptr. */
    const Json *optional(const char *key) const;

    // decltype(auto): an array or object read is handed on by reference, never copied (a copy
    // of a JSON tree recurses as deep as the tree).
    template <typename Reader>
    decltype(auto) get(const char *key, Reader reader) const
    {
        const JsonPath path = m_path.child(key);
        return reader(required(key), path);
    }

    template <typename Reader>
    auto getIfPresent(const char *key, Reader reader) const -> std::optional<decltype(reader(Json(), JsonPath()))>
    {
        const Json *value = optional(key);
        if (!value)
            return std::nullopt;
        const JsonPath path = m_path.child(key);
        return reader(*value, path);
    }

private:
    const Json &m_value;
    const JsonPath &m_path;
};

} // namespace limnery::detail
