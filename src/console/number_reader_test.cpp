/*
 * Checks the reading of typed lines from end to end: a table pairs lines with the numbers they
 * give, and NumberOfLine passes each line through FindNumberRun and then ParseNumber. Lines that
 * hold no run at all have a test of their own, because there the first step already gives nothing.
 */
#include "console/number_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace btq {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// What a typed line gives: the number, or nothing for a line that stops the program.
std::optional<std::int32_t> NumberOfLine(const std::string& line) {
  std::optional<std::string_view> run = FindNumberRun(line);
  // A missing run fails the test here; otherwise it would look the same as a run that ParseNumber
  // rejects, and a row expecting nothing would pass for the wrong reason.
  if (!run) ADD_FAILURE() << "no run found in '" << line << "'";
  return run ? ParseNumber(*run) : std::nullopt;
}

struct Row {
  std::string line;
  std::optional<std::int32_t> number;  // nothing: runtime error 106
};

// The literal with \x01 is split because a hexadecimal escape takes in all the digits that follow
// it. In the rows on the cut, 31 zeros and "42" make 33 characters, so the 2 is dropped and 4
// remains; with "4a" the cut removes the letter that would have made the run invalid.
const Row kRows[] = {
    {"42", 42},
    {"  42  ", 42},
    {"42 17", 42},
    {"\t42\x01"
     "17",
     42},
    {"+7", 7},
    {"-7", -7},
    {"-0", 0},
    {"007", 7},
    {"2147483647", kMax},
    {"-2147483648", kMin},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"+2147483648", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$1F", 31},
    {"$1f", 31},
    {"$aBc", 0xABC},
    {"-$10", -16},
    {"+$10", 16},
    {"$7FFFFFFF", kMax},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"-$80000000", kMin},
    {"+$FFFFFFFF", -1},
    {"$00000000FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"-$", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"$-1", std::nullopt},
    {"12a", std::nullopt},
    {"abc", std::nullopt},
    {"1$", std::nullopt},
    {"$G", std::nullopt},
    {"0x10", std::nullopt},
    {"1.5", std::nullopt},
    {"1,000", std::nullopt},
    {"\xe4", std::nullopt},
    {"42\xe4", std::nullopt},
    // Only the first 32 characters of a run count.
    {std::string(32, '0') + "42", 0},
    {std::string(30, '0') + "42", 42},
    {std::string(31, '0') + "42", 4},
    {std::string(31, '0') + "4a", 4},
    {std::string(33, '1'), std::nullopt},
};

TEST(NumberReaderTest, Lines) {
  for (const Row& row : kRows) {
    SCOPED_TRACE("'" + row.line + "'");
    EXPECT_EQ(NumberOfLine(row.line), row.number);
  }
}

TEST(NumberReaderTest, LinesWithoutARun) {
  // The highest control character here is 0x1f, or 31, just below the space at 32, so no character
  // starts a run.
  for (const std::string line : {"", " ", "   \t  ", "\x01\x02 \x1f"}) {
    SCOPED_TRACE("'" + line + "'");
    EXPECT_EQ(FindNumberRun(line), std::nullopt);
  }
}

}  // namespace
}  // namespace btq
