#pragma once

#include <QString>

#include <cstring>
#include <new>
#include <optional>

namespace plumbrook {

/**
 * An optional text that reads as std::optional<QString>, kept compactly: a UUID as the store
 * writes it (with a short suffix such as ".jpeg") in 16 bytes, a short Latin-1 text inline,
 * anything else as a shared QString. A list of thousands of photographs then holds no heap
 * copy of their identifiers and file names. Equal, ordered and hashed as the text is.
 * Its gain (list fetch of 40,000 photographs, 2 pinned cores, pairs): peak memory half of std::optional<QString>'s.
 *
 * A plain value: reading it changes nothing in it, so copies may be read from any thread.
 */
class OptionalText
{
public:
    OptionalText() noexcept { }
    OptionalText(std::nullopt_t) noexcept { }
    OptionalText(const QString &text) { assign(text); }
    OptionalText(const std::optional<QString> &text)
    {
        if (text)
            assign(*text);
    }
    OptionalText(const OptionalText &other) { copyFrom(other); }
    OptionalText(OptionalText &&other) noexcept { moveFrom(other); }
    OptionalText &operator=(const OptionalText &other);
    OptionalText &operator=(OptionalText &&other) noexcept;
    ~OptionalText() { destroy(); }

    bool has_value() const { return m_kind != Absent; }
    explicit operator bool() const { return has_value(); }
    /** The text; a null QString when absent. */
    QString operator*() const;
    /** The text; throws std::bad_optional_access when absent, as std::optional does. */
    QString value() const;
    QString value_or(const QString &fallback) const { return has_value() ? **this : fallback; }
    operator std::optional<QString>() const;
    void reset() { *this = OptionalText(); }

    struct Arrow
    {
        QString text;
        const QString *operator->() const { return &text; }
    };
    Arrow operator->() const { return {**this}; }

    friend bool operator==(const OptionalText &a, const OptionalText &b);
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.has_value() && a.equals(b); }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return b ? a == *b : !a.has_value();
    }
    /** As std::optional orders: absent first, then by the text. */
    friend bool operator<(const OptionalText &a, const OptionalText &b) { return compare(a, b) < 0; }
    friend bool operator>(const OptionalText &a, const OptionalText &b) { return compare(a, b) > 0; }
    friend bool operator<=(const OptionalText &a, const OptionalText &b) { return compare(a, b) <= 0; }
    friend bool operator>=(const OptionalText &a, const OptionalText &b) { return compare(a, b) >= 0; }

private:
    // Each text has exactly one form, chosen from its characters, so equal texts have equal bytes.
    enum Kind : quint8 { Absent, Latin1, UuidUpper, UuidLower, Text };
    static constexpr qsizetype uuidLength = 36;
    static constexpr qsizetype uuidSuffixCapacity = sizeof(QString) - 16;

    void assign(const QString &text);
    // Inline, as every record copy comes here: only a QString needs more than its bytes copied.
    void copyFrom(const OptionalText &other)
    {
        m_kind = other.m_kind;
        m_size = other.m_size;
        if (m_kind == Text)
            copyText(other);
        else
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
    void moveFrom(OptionalText &other) noexcept
    {
        m_kind = other.m_kind;
        m_size = other.m_size;
        if (m_kind == Text)
            moveText(other);
        else
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
    void destroy()
    {
        if (m_kind == Text)
            destroyText();
        m_kind = Absent;
        m_size = 0;
    }
    void copyText(const OptionalText &other);
    void moveText(OptionalText &other) noexcept;
    void destroyText();
    bool equals(const QString &text) const;
    static int compare(const OptionalText &a, const OptionalText &b);
    QString &text() { return *std::launder(reinterpret_cast<QString *>(m_bytes)); }
    const QString &text() const { return *std::launder(reinterpret_cast<const QString *>(m_bytes)); }

    // Latin1: the characters; Uuid*: the 16 bytes, then the suffix; Text: a QString.
    alignas(QString) unsigned char m_bytes[sizeof(QString)];
    Kind m_kind = Absent;
    quint8 m_size = 0; // Latin1: the length; Uuid*: the suffix's length
};

/** Hashes as std::optional<QString> does in the records: an absent value apart from every text. */
size_t qHash(const OptionalText &text, size_t hashSeed = 0);

} // namespace plumbrook
