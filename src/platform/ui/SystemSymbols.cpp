/*
 * Maps the symbol names the screens use to code points of an embedded icon font and loads that
 * font. A constant table is checked at compile time for strict name order. symbolGlyph
 * binary-searches it, and symbolNames lists it. The font family is looked up once and cached for
 * the life of the process. SystemSymbols exposes the three lookups to QML and warns only when
 * glyph() is asked for an unknown name.
 */
#include "platform/ui/SystemSymbols.h"

#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <string_view>

Q_LOGGING_CATEGORY(lcSymbols, "plumbrook.ui.symbols")

namespace plumbrook {
namespace {

struct SymbolEntry
{
    // The views point at string literals, so the table holds no storage of its own.
    std::u16string_view name;
    char16_t glyph; // code point in the Material Icons font
};

// The one mapping from the symbol names the screens use to Material Icons glyphs.
// Kept sorted by name for the binary search below.
constexpr std::array kSymbols{
    SymbolEntry{u"arrow.backward", 0xe5c4},             // arrow_back
    SymbolEntry{u"calendar", 0xe878},                   // event
    SymbolEntry{u"camera", 0xe412},                     // photo_camera
    SymbolEntry{u"camera.fill", 0xe412},                // photo_camera
    SymbolEntry{u"checkmark.circle", 0xe92d},           // check_circle_outline
    SymbolEntry{u"checkmark.circle.fill", 0xe86c},      // check_circle
    SymbolEntry{u"chevron.right", 0xe5cc},              // chevron_right
    SymbolEntry{u"circle", 0xe836},                     // radio_button_unchecked
    SymbolEntry{u"doc.richtext", 0xe873},               // description
    SymbolEntry{u"envelope", 0xe0e1},                   // mail_outline
    SymbolEntry{u"gear", 0xe8b8},                       // settings
    SymbolEntry{u"info.circle", 0xe88f},                // info_outline
    SymbolEntry{u"lasso.badge.sparkles", 0xe663},       // auto_fix_high
    SymbolEntry{u"magnifyingglass", 0xe8b6},            // search
    SymbolEntry{u"mic", 0xe02a},                        // mic_none
    SymbolEntry{u"mic.circle.fill", 0xe029},            // mic
    SymbolEntry{u"mic.fill", 0xe029},                   // mic
    SymbolEntry{u"pencil", 0xe3c9},                     // edit
    SymbolEntry{u"pencil.and.outline", 0xe746},         // draw
    SymbolEntry{u"pencil.line", 0xe22b},                // border_color
    SymbolEntry{u"photo", 0xe410},                      // photo
    SymbolEntry{u"photo.badge.exclamationmark", 0xe3ad}, // broken_image
    SymbolEntry{u"photo.fill", 0xe410},                 // photo
    SymbolEntry{u"photo.on.rectangle", 0xe413},         // photo_library
    SymbolEntry{u"photo.on.rectangle.angled", 0xe3b6},  // collections
    SymbolEntry{u"plus", 0xe145},                       // add
    SymbolEntry{u"square.and.arrow.down", 0xe171},      // save_alt
    SymbolEntry{u"square.and.arrow.up", 0xe6b8},        // ios_share
    SymbolEntry{u"trash", 0xe92e},                      // delete_outline
    SymbolEntry{u"xmark.circle", 0xe888},               // highlight_off
    SymbolEntry{u"xmark.circle.fill", 0xe5c9},          // cancel
};

constexpr bool isSorted()
{
    for (std::size_t i = 1; i < kSymbols.size(); ++i) {
        // A strict less-than fails on equal neighbours too, so the static_assert rejects duplicate
        // names as well as misordered ones.
        if (!(kSymbols[i - 1].name < kSymbols[i].name))
            return false;
    }
    return true;
}
static_assert(isSorted(), "keep the symbol table sorted and free of duplicates");

constexpr auto kFontResource = ":/Plumbrook/Ui/fonts/MaterialIcons-Regular.ttf";

} // namespace

std::optional<QChar> symbolGlyph(QStringView name)
{
    // A view over the caller's UTF-16 data, with no copy. It is valid only during this call.
    const std::u16string_view key(name.utf16(), static_cast<std::size_t>(name.size()));
    // Finds the first entry whose name is not less than the key.
    const auto it = std::lower_bound(kSymbols.begin(), kSymbols.end(), key,
                                     [](const SymbolEntry &e, std::u16string_view k) { return e.name < k; });
    // A prefix is rejected here. For example, "pen" lands on "pencil", which differs, so the
    // result is nullopt.
    if (it == kSymbols.end() || it->name != key)
        return std::nullopt;
    return QChar(it->glyph);
}

QStringList symbolNames()
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(kSymbols.size()));
    for (const auto &entry : kSymbols)
        names.append(QString::fromUtf16(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    return names;
}

QString symbolFontFamily()
{
    // The lambda runs once, on the first call. Its result, even an empty family after a failure,
    // is kept, and loading is never retried.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // If the resource cannot be added, no family comes back for the id, so this branch logs
        // and caches an empty name.
        if (families.isEmpty()) {
            qCCritical(lcSymbols) << "Cannot load the icon font" << kFontResource;
            return QString();
        }
        return families.constFirst();
    }();
    return family;
}

SystemSymbols::SystemSymbols(QObject *parent)
    : QObject(parent)
{
}

QString SystemSymbols::fontFamily() const
{
    return symbolFontFamily();
}

QString SystemSymbols::glyph(const QString &name) const
{
    if (const auto glyph = symbolGlyph(name))
        return QString(*glyph);
    // An unknown name yields an empty string, which draws nothing.
    qCWarning(lcSymbols) << "Unknown system symbol" << name;
    return QString();
}

bool SystemSymbols::contains(const QString &name) const
{
    // Unlike glyph(), this logs nothing, so QML can test a name before drawing it.
    return symbolGlyph(name).has_value();
}

} // namespace plumbrook
