#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace btq {

// Longest run of characters that counts as a number; the rest of the run is discarded.
inline constexpr std::size_t kMaxNumberRun = 32;

// Finds the number in a typed line: the first run of characters above space, cut to 32
// characters. Nothing when the line holds only spaces and control characters.
std::optional<std::string_view> FindNumberRun(std::string_view line);

// Reads a run as a whole number: an optional '+' or '-', then decimal digits in the range of a
// signed 32-bit integer, or '$' and hexadecimal digits that fit into 32 bits (taken as a bit
// pattern, negated after a '-'). Nothing for any other run.
std::optional<std::int32_t> ParseNumber(std::string_view run);

}  // namespace btq
