/*
 * OptionalText keeps a text in one of four forms chosen by assign: a UUID of one letter case
 * packed into 16 bytes plus a short Latin-1 suffix, a short Latin-1 text stored inline, a QString
 * constructed inside the same buffer, or nothing. Reading rebuilds the QString from the chosen
 * form. Equality compares the raw bytes when kinds and sizes match, because each text has only one
 * form. Ordering compares bytes where that matches text order and otherwise compares rebuilt
 * QStrings. Only the Text kind owns a QString, so copy, move and destroy touch it only in that
 * case.
 */
#include "foundation/records/OptionalText.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace plumbrook {

namespace {

constexpr bool isUuidDash(qsizetype at)
{
    return at == 8 || at == 13 || at == 18 || at == 23;
}

// Per ASCII character: its value as a hexadecimal digit, with a bit for a lower or an upper
// case letter, or `notHex`.
constexpr unsigned char lowerLetter = 0x10, upperLetter = 0x20, notHex = 0x80;
// Tagging letters with a case bit lets one OR over all digits show whether the text mixed cases or
// held a character that is not hex.
constexpr auto hexDigits = [] {
    std::array<unsigned char, 128> table{};
    table.fill(notHex);
    for (int c = 0; c < 10; ++c)
        table['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) {
        table['a' + c] = static_cast<unsigned char>((10 + c) | lowerLetter);
        table['A' + c] = static_cast<unsigned char>((10 + c) | upperLetter);
    }
    return table;
}();

unsigned char hexDigit(char16_t c)
{
    // Characters at 128 or above read as notHex, so they can never index past the table.
    return c < 128 ? hexDigits[c] : notHex;
}

/** The 16 bytes of a UUID written as 8-4-4-4-12 hexadecimal digits in one case, if it is one. */
bool packUuid(const char16_t *text, unsigned char *bytes, bool &lower)
{
    // The dashes are checked first, so a wrong layout is rejected before any digits are read.
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return false;
    static constexpr int groupEnds[] = {8, 13, 18, 23, 36};
    unsigned seen = 0;
    int at = 0;
    for (const int end : groupEnds) {
        // Each group of 8, 4, 4, 4 and 12 digits is read two at a time into one byte, giving
        // 4+2+2+2+6 = 16 bytes. "123e4567-e89b-12d3-a456-426614174000" has only lowercase letters,
        // so it packs as UuidLower.
        for (; at < end; at += 2) {
            const unsigned char high = hexDigit(text[at]);
            const unsigned char low = hexDigit(text[at + 1]);
            seen |= high | low;
            *bytes++ = static_cast<unsigned char>((high & 0xf) << 4 | (low & 0xf));
        }
        ++at; // the dash
    }
    lower = seen & lowerLetter;
    // A UUID with no letters packs with lower false, so an all-digit UUID always has the single
    // form UuidUpper.
    return !(seen & notHex) && (seen & (lowerLetter | upperLetter)) != (lowerLetter | upperLetter);
}

/** Copies Latin-1 characters into bytes; false, with `bytes` undefined, when one is not Latin-1. */
bool copyLatin1(const char16_t *text, qsizetype size, unsigned char *bytes)
{
    char16_t seen = 0;
    for (qsizetype at = 0; at < size; ++at) {
        // OR-ing every character makes one check at the end: any character at 0x100 or above sets
        // a bit that 0x100 cannot fall below.
        seen |= text[at];
        bytes[at] = static_cast<unsigned char>(text[at]);
    }
    return seen < 0x100;
}

int compareBytes(const unsigned char *a, qsizetype aSize, const unsigned char *b, qsizetype bSize)
{
    const int common = std::memcmp(a, b, std::size_t(std::min(aSize, bSize)));
    if (common != 0)
        return common;
    // On an equal common prefix the shorter sorts first: "ab" before "abc".
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

} // namespace

void OptionalText::assign(const QString &value)
{
    const auto *chars = reinterpret_cast<const char16_t *>(value.constData());
    const qsizetype size = value.size();
    bool lower = false;
    // The UUID form needs 36 to 36 + uuidSuffixCapacity characters, a valid packing and a Latin-1
    // suffix. When a later test fails, the Latin-1 or QString branch rewrites m_bytes from
    // scratch, so partial writes do no harm.
    if (size >= uuidLength && size <= uuidLength + uuidSuffixCapacity && packUuid(chars, m_bytes, lower)
        && copyLatin1(chars + uuidLength, size - uuidLength, m_bytes + 16)) {
        m_kind = lower ? UuidLower : UuidUpper;
        m_size = quint8(size - uuidLength);
    } else if (size <= qsizetype(sizeof m_bytes) && copyLatin1(chars, size, m_bytes)) {
        m_kind = Latin1;
        m_size = quint8(size);
    } else {
        // The QString is built inside m_bytes and is destroyed only through destroyText when the
        // kind is Text.
        new (m_bytes) QString(value);
        m_kind = Text;
        m_size = 0;
    }
}

void OptionalText::destroyText()
{
    text().~QString();
}

void OptionalText::copyText(const OptionalText &other)
{
    new (m_bytes) QString(other.text());
}

void OptionalText::moveText(OptionalText &other) noexcept
{
    new (m_bytes) QString(std::move(other.text()));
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
        // The 32 nibbles fill the 32 non-dash positions, high nibble first, using the digit set of
        // the stored case.
        for (qsizetype at = 0; at < uuidLength; ++at) {
            if (isUuidDash(at)) {
                out[at] = u'-';
                continue;
            }
            const unsigned char byte = m_bytes[nibble / 2];
            out[at] = char16_t(digits[nibble % 2 == 0 ? byte >> 4 : byte & 0xf]);
            ++nibble;
        }
        // The suffix bytes are Latin-1, so copying them widens each byte into one UTF-16
        // character.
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
    // Unlike operator*, an absent value throws here and does not read as an empty text.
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
        // A Latin-1 text is compared in place with no QString built; packed UUIDs are rebuilt
        // before comparing.
        return value == QLatin1String(reinterpret_cast<const char *>(m_bytes), m_size);
    case Text:
        return value == text();
    default:
        return value == **this;
    }
}

bool operator==(const OptionalText &a, const OptionalText &b)
{
    // Since each text has one form, a different kind or size always means different texts.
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
    // Mixed kinds compare as rebuilt QStrings by UTF-16 code units. For Latin-1 characters that
    // order agrees with the unsigned byte comparison above.
    return QString::compare(*a, *b);
}

size_t qHash(const OptionalText &text, size_t hashSeed)
{
    // An absent value and an empty text hash differently through the leading flag.
    return text ? qHashMulti(hashSeed, true, *text) : qHashMulti(hashSeed, false);
}

} // namespace plumbrook
