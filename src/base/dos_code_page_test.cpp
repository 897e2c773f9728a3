/*
 * Checks the conversion between UTF-8 and the DOS pages both ways: fixed pairs of text and bytes,
 * then all byte values through each page, then the house, then texts a page must refuse. Each row
 * or page starts with an empty `refused`, so that a refusal left by one cannot pass for the result
 * of the next.
 */
#include "base/dos_code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace btq::testing {
namespace {

TEST(DosCodePageTest, TextsGoIntoThePageAndBack) {
  struct Row {
    int page;
    std::string utf8;
    std::string bytes;
  };
  // Some literals are split because a hex escape takes in each hex digit after it: "\xB3d" would
  // be read as one escape, not as a byte and the letter d.
  const Row rows[] = {
      {437, "Caf\xC3\xA9 Nord", "Caf\x82 Nord"},
      {437, "\xE2\x96\x91\xCF\x80", "\xB0\xE3"},  // a shade and pi
      {850, "\xC3\x98l \xC3\xB5", "\x9Dl \xE4"},
      {852,
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\x9D\xA2"
       "d\xAB"},
      {858,
       "\xE2\x82\xAC"
       "5",
       "\xD5"
       "5"},  // the euro where 850 has a dotless i
      {850, "\xC4\xB1", "\xD5"},
      {866, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {437, "plain ASCII ~", "plain ASCII ~"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.page) + " " + row.utf8);
    const DosCodePage* page = FindDosCodePage(row.page);
    ASSERT_NE(page, nullptr);
    std::string refused;
    EXPECT_EQ(Utf8ToDos(*page, row.utf8, &refused), row.bytes);
    // Utf8ToDos writes to `refused` only when it gives up, so a text that fits leaves it empty.
    EXPECT_EQ(refused, "");
    EXPECT_EQ(DosToUtf8(*page, row.bytes), row.utf8);
  }
}

TEST(DosCodePageTest, EveryByteOfEveryPageComesBackAsItself) {
  for (const DosCodePage& page : DosCodePages()) {
    SCOPED_TRACE(page.number);
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string refused;
    // The search in `upper` takes the first match, so a character listed twice in a page would
    // bring its second byte back as the first and fail here.
    EXPECT_EQ(Utf8ToDos(page, DosToUtf8(page, all), &refused), all);
  }
  for (int number : {437, 850, 852, 858, 866}) EXPECT_NE(FindDosCodePage(number), nullptr);
  EXPECT_EQ(FindDosCodePage(1252), nullptr);
}

// Every page shows 0x7F as a house: that character is the byte, as DEL is, and the byte reads
// back as DEL.
TEST(DosCodePageTest, TheHouseIsTheByte7FInEveryPage) {
  for (const DosCodePage& page : DosCodePages()) {
    SCOPED_TRACE(page.number);
    std::string refused;
    EXPECT_EQ(Utf8ToDos(page, "\xE2\x8C\x82", &refused), "\x7F");
    // DEL and the house fall together on one byte, so the way back cannot tell them apart.
    EXPECT_EQ(Utf8ToDos(page, "a\x7F\xE2\x8C\x82z", &refused), "a\x7F\x7Fz");
    EXPECT_EQ(DosToUtf8(page, "\x7F"), "\x7F");
  }
}

TEST(DosCodePageTest, WhatThePageCannotHoldIsNamed) {
  struct Row {
    int page;
    std::string utf8;
    std::string refused;
  };
  // A well-formed character is named whole, even at four bytes, while malformed bytes are named by
  // the first alone: E9 would lead three bytes, but the text ends after it.
  const Row rows[] = {
      {437,
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "'\xC5\x81'"},  // no L with stroke in 437
      {866, "Caf\xC3\xA9", "'\xC3\xA9'"},
      {850, "\xE2\x82\xAC", "'\xE2\x82\xAC'"},
      {437, "\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},
      {437, "Caf\xE9", "the byte E9, which is no UTF-8 character"},
      {437, "\xC0\xAF", "the byte C0, which is no UTF-8 character"},      // overlong
      {437, "\xED\xA0\x80", "the byte ED, which is no UTF-8 character"},  // a surrogate
      {437, "\xC3", "the byte C3, which is no UTF-8 character"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refused);
    std::string refused;
    EXPECT_EQ(Utf8ToDos(*FindDosCodePage(row.page), row.utf8, &refused), std::nullopt);
    EXPECT_EQ(refused, row.refused);
  }
}

}  // namespace
}  // namespace btq::testing
