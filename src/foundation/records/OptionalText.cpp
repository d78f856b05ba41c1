#include "foundation/records/OptionalText.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <new>

namespace plumbrook {

namespace {

constexpr bool isUuidDash(qsizetype at)
{
    return at == 8 || at == 13 || at == 18 || at == 23;
}

int hexValue(char16_t c, bool &lower, bool &upper)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f') {
        lower = true;
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        upper = true;
        return c - u'A' + 10;
    }
    return -1;
}

/** The 16 bytes of a UUID written as 8-4-4-4-12 hexadecimal digits in one case, if it is one. */
bool packUuid(const char16_t *text, unsigned char *bytes, bool &lower)
{
    bool upper = false;
    lower = false;
    int nibbles = 0;
    for (qsizetype at = 0; at < 36; ++at) {
        if (isUuidDash(at)) {
            if (text[at] != u'-')
                return false;
            continue;
        }
        const int value = hexValue(text[at], lower, upper);
        if (value < 0)
            return false;
        if (nibbles % 2 == 0)
            bytes[nibbles / 2] = static_cast<unsigned char>(value << 4);
        else
            bytes[nibbles / 2] |= static_cast<unsigned char>(value);
        ++nibbles;
    }
    return !(lower && upper);
}

bool isLatin1(const char16_t *text, qsizetype size)
{
    return std::all_of(text, text + size, [](char16_t c) { return c < 0x100; });
}

int compareBytes(const unsigned char *a, qsizetype aSize, const unsigned char *b, qsizetype bSize)
{
    const int common = std::memcmp(a, b, std::size_t(std::min(aSize, bSize)));
    if (common != 0)
        return common;
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

} // namespace

void OptionalText::assign(const QString &value)
{
    const auto *chars = reinterpret_cast<const char16_t *>(value.constData());
    const qsizetype size = value.size();
    bool lower = false;
    if (size >= uuidLength && size <= uuidLength + uuidSuffixCapacity && isLatin1(chars + uuidLength, size - uuidLength)
        && packUuid(chars, m_bytes, lower)) {
        std::copy(chars + uuidLength, chars + size, m_bytes + 16);
        m_kind = lower ? UuidLower : UuidUpper;
        m_size = quint8(size - uuidLength);
    } else if (size <= qsizetype(sizeof m_bytes) && isLatin1(chars, size)) {
        std::copy(chars, chars + size, m_bytes);
        m_kind = Latin1;
        m_size = quint8(size);
    } else {
        new (m_bytes) QString(value);
        m_kind = Text;
        m_size = 0;
    }
}

void OptionalText::destroy()
{
    if (m_kind == Text)
        text().~QString();
    m_kind = Absent;
    m_size = 0;
}

void OptionalText::copyFrom(const OptionalText &other)
{
    m_kind = other.m_kind;
    m_size = other.m_size;
    if (m_kind == Text)
        new (m_bytes) QString(other.text());
    else
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
}

void OptionalText::moveFrom(OptionalText &other) noexcept
{
    m_kind = other.m_kind;
    m_size = other.m_size;
    if (m_kind == Text)
        new (m_bytes) QString(std::move(other.text()));
    else
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
}

OptionalText &OptionalText::operator=(const OptionalText &other)
{
    if (this != &other) {
        destroy();
        copyFrom(other);
    }
    return *this;
}

OptionalText &OptionalText::operator=(OptionalText &&other) noexcept
{
    if (this != &other) {
        destroy();
        moveFrom(other);
    }
    return *this;
}

QString OptionalText::operator*() const
{
    switch (m_kind) {
    case Absent:
        return QString();
    case Latin1:
        // fromLatin1 keeps an empty text apart from a null one.
        return QString::fromLatin1(reinterpret_cast<const char *>(m_bytes), m_size);
    case UuidUpper:
    case UuidLower: {
        const char *digits = m_kind == UuidLower ? "0123456789abcdef" : "0123456789ABCDEF";
        QString result(uuidLength + m_size, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        int nibble = 0;
        for (qsizetype at = 0; at < uuidLength; ++at) {
            if (isUuidDash(at)) {
                out[at] = u'-';
                continue;
            }
            const unsigned char byte = m_bytes[nibble / 2];
            out[at] = char16_t(digits[nibble % 2 == 0 ? byte >> 4 : byte & 0xf]);
            ++nibble;
        }
        std::copy(m_bytes + 16, m_bytes + 16 + m_size, out + uuidLength);
        return result;
    }
    case Text:
        return text();
    }
    return QString();
}

QString OptionalText::value() const
{
    if (!has_value())
        throw std::bad_optional_access();
    return **this;
}

OptionalText::operator std::optional<QString>() const
{
    if (!has_value())
        return std::nullopt;
    return **this;
}

bool OptionalText::equals(const QString &value) const
{
    switch (m_kind) {
    case Absent:
        return false;
    case Latin1:
        return value == QLatin1String(reinterpret_cast<const char *>(m_bytes), m_size);
    case Text:
        return value == text();
    default:
        return value == **this;
    }
}

bool operator==(const OptionalText &a, const OptionalText &b)
{
    if (a.m_kind != b.m_kind || a.m_size != b.m_size)
        return false;
    switch (a.m_kind) {
    case OptionalText::Absent:
        return true;
    case OptionalText::Latin1:
        return std::memcmp(a.m_bytes, b.m_bytes, a.m_size) == 0;
    case OptionalText::UuidUpper:
    case OptionalText::UuidLower:
        return std::memcmp(a.m_bytes, b.m_bytes, 16 + std::size_t(a.m_size)) == 0;
    case OptionalText::Text:
        return a.text() == b.text();
    }
    return false;
}

int OptionalText::compare(const OptionalText &a, const OptionalText &b)
{
    if (!a.has_value() || !b.has_value())
        return int(a.has_value()) - int(b.has_value());
    // Digits sort below letters of either case, so packed UUIDs of one case sort as their texts.
    if (a.m_kind == b.m_kind && (a.m_kind == UuidUpper || a.m_kind == UuidLower)) {
        if (const int uuid = std::memcmp(a.m_bytes, b.m_bytes, 16))
            return uuid;
        return compareBytes(a.m_bytes + 16, a.m_size, b.m_bytes + 16, b.m_size);
    }
    if (a.m_kind == Latin1 && b.m_kind == Latin1)
        return compareBytes(a.m_bytes, a.m_size, b.m_bytes, b.m_size);
    return QString::compare(*a, *b);
}

size_t qHash(const OptionalText &text, size_t hashSeed)
{
    return text ? qHashMulti(hashSeed, true, *text) : qHashMulti(hashSeed, false);
}

} // namespace plumbrook
