#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace limnery {

/** Stored line cap codes; any other code read from a document is kept and drawn round. */
namespace lineCap {
inline constexpr std::int32_t butt = 0;
inline constexpr std::int32_t round = 1;
inline constexpr std::int32_t square = 2;
} // namespace lineCap

/** Stored line join codes; any other code read from a document is kept and drawn round. */
namespace lineJoin {
inline constexpr std::int32_t miter = 0;
inline constexpr std::int32_t round = 1;
inline constexpr std::int32_t bevel = 2;
} // namespace lineJoin

/** Cap, join and dash of an outlined shape; a dash is drawn only when both phase and lengths are set. */
struct LineStyle
{
    std::int32_t capStyle = lineCap::round;
    std::int32_t joinStyle = lineJoin::round;
    std::optional<double> dashPhase;
    std::optional<std::vector<double>> dashLengths;

    bool isDashed() const { return dashPhase.has_value() && dashLengths.has_value(); }

    friend bool operator==(const LineStyle &, const LineStyle &) = default;
};

} // namespace limnery
