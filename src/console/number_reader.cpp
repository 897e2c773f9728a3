/*
 * Turns typed text into a 32-bit integer in two steps: FindNumberRun picks the first run out of
 * the line, and ParseNumber accepts that run only if all of it reads as a number. The cut to
 * kMaxNumberRun belongs to the first step; ParseNumber sets no limit on length. The run is a view
 * into the caller's characters, so they must outlive it.
 */
#include "console/number_reader.h"

namespace btq {
namespace {

// Compared as unsigned char, so that bytes from 128 up count as above space where char is signed.
constexpr unsigned char kSpace = 32;

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> FindNumberRun(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= kSpace) ++start;
  if (start == line.size()) return std::nullopt;
  std::size_t end = start;
  while (end < line.size() && static_cast<unsigned char>(line[end]) > kSpace) ++end;
  return line.substr(start, std::min(end - start, kMaxNumberRun));
}

std::optional<std::int32_t> ParseNumber(std::string_view run) {
  bool negative = false;
  if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
    negative = run[0] == '-';
    run.remove_prefix(1);
  }
  if (!run.empty() && run[0] == '$') {
    run.remove_prefix(1);
    if (run.empty()) return std::nullopt;
    std::uint64_t pattern = 0;
    for (char c : run) {
      std::optional<unsigned> digit = HexDigit(c);
      if (!digit) return std::nullopt;
      pattern = pattern * 16 + *digit;
      // Checked after each digit, so `pattern` stays small enough for the next step not to
      // overflow 64 bits, however many zeros lead.
      if (pattern > UINT32_MAX) return std::nullopt;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(pattern);
    // Wraps modulo 2^32: $FFFFFFFF becomes 1, and $80000000 stays as it is, the smallest integer.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  if (run.empty()) return std::nullopt;
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (char c : run) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > limit) return std::nullopt;
  }
  // Negated in 64 bits, as 2147483648 has no positive 32-bit form.
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

}  // namespace btq
