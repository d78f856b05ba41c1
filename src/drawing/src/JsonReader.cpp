/*
 * Reads a drawing document out of an nlohmann::json tree with typed readers. Each reader checks
 * the kind of its value and throws a ReadFailure that carries the kind of error and a dotted path
 * to the bad value. Before parsing, the text is scanned for numbers too large for a double, which
 * are swapped for a one-key marker object, and for nesting beyond a limit. The readers then report
 * the marker, a null and a wrong type each as its own kind of error. ObjectReader wraps one object
 * and hands each key's reader the child path, and no path text is built until a failure.
 */
#include "JsonReader_p.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace limnery::detail {

namespace {

// Parsed from {"\u0000non-finite": 0}, a key no document of ours holds.
const std::string markerKey = std::string("\0non-finite", 11);
// Parsing this text gives an object whose only key equals markerKey, which is how
// isNonFiniteMarker recognizes a replaced number after parsing.
constexpr std::string_view markerText = R"({"\u0000non-finite":0})";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a number token that a double cannot hold is too large (rather than
// too small, which reads as 0).
bool isOverflow(std::string_view token)
{
    // Finds the decimal order of the first significant digit without converting the token. Only
    // tokens that from_chars already found out of range reach here, so the sign of the order is
    // enough to tell a huge value from a tiny one.
    std::size_t i = token.starts_with('-') ? 1 : 0;
    long long integerDigits = 0;
    bool leading = true;
    for (; i < token.size() && isDigit(token[i]); ++i) {
        if (leading && token[i] == '0')
            continue;
        leading = false;
        ++integerDigits;
    }
    long long fractionZeros = 0;
    if (i < token.size() && token[i] == '.') {
        for (++i; i < token.size() && isDigit(token[i]); ++i) {
            if (integerDigits == 0 && leading && token[i] == '0')
                ++fractionZeros;
            else
                leading = false;
        }
    }
    long long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            negative = token[i++] == '-';
        for (; i < token.size() && isDigit(token[i]); ++i)
            exponent = std::min(exponent * 10 + (token[i] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    // Examples: "123" has order 2; "1e400" has 0 + 400; "0.001e-400" has 2 fraction zeros, so -400
    // - (2 + 1) = -403, which is tiny and not marked.
    const long long order = integerDigits > 0 ? integerDigits - 1 + exponent : exponent - (fractionZeros + 1);
    return order > 0;
}

bool overflowsDouble(std::string_view token)
{
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error == std::errc())
        return !std::isfinite(value);
    // Tokens that are not numbers at all, such as a lone "-", are left unmarked for the parser to
    // reject.
    return error == std::errc::result_out_of_range && isOverflow(token);
}

} // namespace

// Builds the text from the root down. Example: root, child "shapes", at(2), child "rect" gives
// "shapes[2].rect"; the first key gets no dot because the text is still empty.
QString JsonPath::toString() const
{
    QString text;
    if (parent)
        text = parent->toString();
    if (isIndex)
        text += QStringLiteral("[%1]").arg(index);
    else if (key)
        text += (text.isEmpty() ? QString() : QStringLiteral(".")) + QString::fromUtf8(key);
    return text;
}

void fail(DecodingError::Kind kind, const JsonPath &path, const char *detail)
{
    throw ReadFailure{DecodingError{kind, path.toString(), QString(), QString::fromUtf8(detail)}};
}

// Copies lazily: nothing is allocated until the first overflowing number, and each untouched
// stretch between replacements is appended in one piece. Example: [1, 1e999] becomes [1, followed
// by the marker text and ]. Returns nullopt when nothing was replaced, so the caller can parse the
// original text.
std::optional<std::string> markOverflowingNumbers(std::string_view text)
{
    std::optional<std::string> marked;
    std::size_t copiedUpTo = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // A string is skipped whole, and a backslash also skips the character after it, so
            // digits and escaped quotes inside strings are never taken for numbers.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            ++i;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // A number token runs over digits, signs, dots and exponent letters, and ends at a comma,
        // bracket, brace or whitespace.
        while (i < text.size() && (isDigit(text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.'
                                   || text[i] == 'e' || text[i] == 'E'))
            ++i;
        const std::string_view token = text.substr(start, i - start);
        // A token that a double can hold is left in the text as it stands.
        if (!overflowsDouble(token))
            continue;
        if (!marked)
            marked.emplace();
        marked->append(text.substr(copiedUpTo, start - copiedUpTo));
        marked->append(markerText);
        copiedUpTo = i;
    }
    if (marked)
        marked->append(text.substr(copiedUpTo));
    return marked;
}

// Example with limit 2: "[[[]]]" returns true at the third opening bracket, while "[[]][[]]" never
// goes past depth 2. Brackets inside strings are skipped in the same way as in
// markOverflowingNumbers.
bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '"':
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

bool isNonFiniteMarker(const Json &value)
{
    // The marker has exactly one key, so an object with other keys beside the marker key is read
    // as an ordinary object.
    return value.is_object() && value.size() == 1 && value.contains(markerKey);
}

namespace {

// What every typed reader checks first.
void expectValue(const Json &value, const JsonPath &path)
{
    // The marker is checked before null and type, so a replaced number is reported as
    // DataCorrupted and not as a type mismatch (an object where a number was expected).
    if (isNonFiniteMarker(value))
        fail(DecodingError::Kind::DataCorrupted, path, "a number that is not finite");
    if (value.is_null())
        fail(DecodingError::Kind::ValueNotFound, path, "null where a value is required");
}

} // namespace

double readNumber(const Json &value, const JsonPath &path)
{
    expectValue(value, path);
    if (!value.is_number())
        fail(DecodingError::Kind::TypeMismatch, path, "expected a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        fail(DecodingError::Kind::DataCorrupted, path, "a number that is not finite");
    return number;
}

std::int64_t readInteger(const Json &value, const JsonPath &path)
{
    expectValue(value, path);
    // The parser stores non-negative integers as unsigned, so most integers take this branch; a
    // value above the int64 maximum is DataCorrupted, not a type mismatch.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(DecodingError::Kind::DataCorrupted, path, "an integer out of range");
        return std::int64_t(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // An integral number written with a fraction or exponent still counts.
        const double number = value.get<double>();
        // Example: 1e3 and 4.0 come back as 1000 and 4, while 2.5 fails. The ±9.2e18 bound lies
        // inside the int64 range, so the conversion is defined.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return std::int64_t(number);
        fail(DecodingError::Kind::DataCorrupted, path, "expected an integer");
    }
    // Strings, booleans, arrays and objects end here.
    fail(DecodingError::Kind::TypeMismatch, path, "expected an integer");
}

QString readString(const Json &value, const JsonPath &path)
{
    expectValue(value, path);
    if (!value.is_string())
        fail(DecodingError::Kind::TypeMismatch, path, "expected a string");
    // get_ref reads the stored string in place instead of copying it before the conversion to
    // UTF-16.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool readBool(const Json &value, const JsonPath &path)
{
    expectValue(value, path);
    if (!value.is_boolean())
        fail(DecodingError::Kind::TypeMismatch, path, "expected a boolean");
    return value.get<bool>();
}

const Json &readArray(const Json &value, const JsonPath &path)
{
    expectValue(value, path);
    if (!value.is_array())
        fail(DecodingError::Kind::TypeMismatch, path, "expected an array");
    return value;
}

namespace {

// [first, second]; a shorter array lacks a value, longer ones are read as far as needed.
std::pair<double, double> readPair(const Json &value, const JsonPath &path)
{
    readArray(value, path);
    if (value.size() < 2)
        fail(DecodingError::Kind::ValueNotFound, path, "expected two numbers");
    // Each element gets its own index path, so an error names e.g. "translation[1]"; elements
    // after the second are never looked at.
    return {readNumber(value[0], path.at(0)), readNumber(value[1], path.at(1))};
}

} // namespace

QPointF readPoint(const Json &value, const JsonPath &path)
{
    const auto [x, y] = readPair(value, path);
    return {x, y};
}

QSizeF readSize(const Json &value, const JsonPath &path)
{
    const auto [width, height] = readPair(value, path);
    return {width, height};
}

QRectF readRect(const Json &value, const JsonPath &path)
{
    readArray(value, path);
    if (value.size() < 2)
        fail(DecodingError::Kind::ValueNotFound, path, "expected an origin and a size");
    // Written as [[x, y], [width, height]], as ValueWriter::rect produces it. The parts are read
    // as a point and a size, so an error names e.g. "rect[1][0]".
    return {readPoint(value[0], path.at(0)), readSize(value[1], path.at(1))};
}

Color readColor(const Json &value, const JsonPath &path)
{
    // Only the string is checked here; its hex form is left to Color.
    return Color::fromHexString(readString(value, path));
}

ShapeTransform readTransform(const Json &value, const JsonPath &path)
{
    // All three keys are required, so a missing one fails with KeyNotFound at a path such as
    // "transform.rotation".
    const ObjectReader object(value, path);
    ShapeTransform transform;
    transform.translation = object.get("translation", readPoint);
    transform.rotation = object.get("rotation", readNumber);
    transform.scale = object.get("scale", readNumber);
    return transform;
}

std::vector<double> readNumbers(const Json &value, const JsonPath &path)
{
    readArray(value, path);
    std::vector<double> numbers;
    numbers.reserve(value.size());
    // The first bad element stops the whole read with that element's index path.
    for (std::size_t i = 0; i < value.size(); ++i)
        numbers.push_back(readNumber(value[i], path.at(i)));
    return numbers;
}

ObjectReader::ObjectReader(const Json &value, const JsonPath &path)
    : m_value(value)
    , m_path(path)
{
    // The reader keeps references to the value and the path, so both must outlive it; a null or
    // non-object fails here, before any key is looked up.
    expectValue(value, path);
    if (!value.is_object())
        fail(DecodingError::Kind::TypeMismatch, path, "expected an object");
}

const Json &ObjectReader::required(const char *key) const
{
    const auto it = m_value.find(key);
    // A missing key and a null value fail with different kinds, both at the key's child path.
    if (it == m_value.end())
        fail(DecodingError::Kind::KeyNotFound, m_path.child(key), "key not found");
    if (it->is_null())
        fail(DecodingError::Kind::ValueNotFound, m_path.child(key), "null where a value is required");
    return *it;
}

const Json *ObjectReader::optional(const char *key) const
{
    const auto it = m_value.find(key);
    // A null counts as missing here, so a field written as null reads the same as one left out.
    if (it == m_value.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace limnery::detail
