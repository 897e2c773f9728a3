/*
 * Compares the measured length of one character with a table of well-formed sequences, values just
 * inside and just outside the limits, and broken input, which must count as one byte.
 */
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace btq {
namespace {

struct Row {
  const char* name;
  // Built from a literal, the string ends at the first NUL, so a row with a zero byte needs an
  // explicit length.
  std::string bytes;
  std::size_t length;
};

const Row kRows[] = {
    {"ASCII", "ab", 1},
    {"control byte", "\x01", 1},
    {"two bytes", "\xc3\xa9z", 2},
    {"lowest two-byte", "\xc2\x80", 2},
    {"three bytes", "\xe2\x82\xac", 3},
    {"lowest three-byte", "\xe0\xa0\x80", 3},
    {"last before the surrogates", "\xed\x9f\xbf", 3},
    {"four bytes", "\xf0\x9f\x98\x80", 4},
    {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4},
    {"lone continuation byte", "\x80", 1},
    {"overlong two-byte", "\xc1\xbf", 1},
    {"overlong three-byte", "\xe0\x9f\xbf", 1},
    {"overlong four-byte", "\xf0\x8f\xbf\xbf", 1},
    {"surrogate", "\xed\xa0\x80", 1},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", 1},
    {"F5", "\xf5\x80\x80\x80", 1},
    {"cut short", "\xe2\x82", 1},
    {"broken by ASCII", "\xe2\x82z", 1},
    {"broken by a lead byte", "\xc3\xc3\xa9", 1},
};

TEST(Utf8Test, CharacterLength) {
  for (const Row& row : kRows) {
    // Names the row in a failure, as all rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf8CharacterLength(row.bytes), row.length);
  }
}

}  // namespace
}  // namespace btq
