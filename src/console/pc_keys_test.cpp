/*
 * Checks WithModifiers in two ways. A table of named cases covers precedence, Tab, characters of
 * several bytes, cursor and function keys, and combinations without a code. A second test then
 * walks along the keyboard rows and compares the Alt codes of the unshifted and shifted
 * characters. Expected codes are mostly written as numbers, so a wrong constant in the code under
 * test shows up as a failure.
 */
#include "console/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace btq {
namespace {

using modifier::kAlt;
using modifier::kCtrl;
using modifier::kMeta;
using modifier::kShift;

// The cast keeps eight-bit characters in range: '\xe4' becomes 228, not a negative value where
// char is signed.
Key Char(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }

// Gives failures a readable form: a key with a nonzero code shows as a character, any other by its
// scan code after "0:". Bytes beyond the first are left out.
std::string Describe(Key key) {
  return key.code != 0 ? "char " + std::to_string(key.code) : "0:" + std::to_string(key.scan);
}

struct Row {
  const char* name;
  Key plain;
  unsigned modifiers;
  // The key expected from `plain` with `modifiers` held.
  Key pc;
};

// Pairs such as Alt-9 and Alt-( expect the same code, since both characters sit on one key. The
// function-key rows take both ends of the run from F1 to F10, where a wrong offset would show:
// Shift gives 0x54 for F1 and 0x54 + 9 = 0x5D for F10.
const Row kRows[] = {
    {"a plain key", Char('a'), 0, Char('a')},
    {"Shift and Ctrl leave a character", Char('\x01'), kCtrl | kShift, Char('\x01')},
    {"Alt-a", Char('a'), kAlt, Extended(0x1E)},
    {"Meta-a", Char('a'), kMeta, Extended(0x1E)},
    {"Alt-Ctrl-a is Alt-a", Char('a'), kAlt | kCtrl, Extended(0x1E)},
    {"Alt-N", Char('n'), kAlt, Extended(0x31)},
    {"Alt-\\", Char('\\'), kAlt, Extended(0x2B)},
    {"Alt-|", Char('|'), kAlt, Extended(0x2B)},
    {"Alt-9", Char('9'), kAlt, Extended(0x80)},
    {"Alt-(", Char('('), kAlt, Extended(0x80)},
    {"Alt-Space is a space", Char(' '), kAlt, Char(' ')},
    {"Alt-Esc", Char('\x1b'), kAlt, Extended(0x01)},
    {"Alt-Backspace", Char('\b'), kAlt, Extended(0x0E)},
    {"Alt-Enter", Char('\r'), kAlt, Extended(0x1C)},
    {"Alt with a control key", Char('\x01'), kAlt, Extended(scan::kUnknown)},
    {"Alt with an eight-bit character", Char('\xe4'), kAlt, Extended(scan::kUnknown)},
    {"Alt with a UTF-8 character", Key{0xC3, 0, {0xA9}, 1}, kAlt, Extended(scan::kUnknown)},
    {"a UTF-8 character", Key{0xC3, 0, {0xA9}, 1}, kShift, Key{0xC3, 0, {0xA9}, 1}},
    {"Tab", Char('\t'), 0, Char('\t')},
    {"Shift-Tab", Char('\t'), kShift, Extended(0x0F)},
    {"Ctrl-Tab", Char('\t'), kCtrl, Extended(0x94)},
    {"Alt-Tab", Char('\t'), kAlt, Extended(0xA5)},
    {"Up", Extended(0x48), 0, Extended(0x48)},
    {"Shift-Up is Up", Extended(0x48), kShift, Extended(0x48)},
    {"Ctrl-Up", Extended(0x48), kCtrl, Extended(0x8D)},
    {"Alt-Up", Extended(0x48), kAlt, Extended(0x98)},
    {"Ctrl-Shift-Up is Ctrl-Up", Extended(0x48), kCtrl | kShift, Extended(0x8D)},
    {"Ctrl-Alt-Up is Alt-Up", Extended(0x48), kCtrl | kAlt, Extended(0x98)},
    {"Alt-PgDn", Extended(0x51), kAlt, Extended(0xA1)},
    {"Ctrl-Ins", Extended(0x52), kCtrl, Extended(0x92)},
    {"Alt-keypad 5 has no code", Extended(0x4C), kAlt, Extended(scan::kUnknown)},
    {"Shift-F1", Extended(0x3B), kShift, Extended(0x54)},
    {"Ctrl-F1", Extended(0x3B), kCtrl, Extended(0x5E)},
    {"Alt-F1", Extended(0x3B), kAlt, Extended(0x68)},
    {"Shift-F10", Extended(0x44), kShift, Extended(0x5D)},
    {"Ctrl-F10", Extended(0x44), kCtrl, Extended(0x67)},
    {"Alt-F10", Extended(0x44), kAlt, Extended(0x71)},
    {"Shift-F11", Extended(0x85), kShift, Extended(0x87)},
    {"Ctrl-F12", Extended(0x86), kCtrl, Extended(0x8A)},
    {"Alt-F12", Extended(0x86), kAlt, Extended(0x8C)},
    {"Alt-Ctrl-@ has no code", Extended(0x03), kAlt, Extended(scan::kUnknown)},
    {"an unknown key stays unknown", Extended(scan::kUnknown), kCtrl, Extended(scan::kUnknown)},
};

TEST(PcKeysTest, WithModifiers) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const Key pc = WithModifiers(row.plain, row.modifiers);
    EXPECT_EQ(Describe(pc), Describe(row.pc));
    // Compared directly as well, because two keys that differ only in their further bytes have the
    // same description.
    EXPECT_EQ(pc, row.pc);
  }
}

// The PC's rows of Alt codes, unshifted and shifted as on a US keyboard.
TEST(PcKeysTest, AltWithEveryLetterAndDigit) {
  // Written out separately from the table under test, so that a slip there is not repeated here.
  // The third row starts at 'z' with 0x2C, as it leaves out the backslash key at 0x2B.
  struct AltRow {
    std::string plain;
    std::string shifted;
    std::uint8_t first;
  };
  for (const AltRow& row :
       {AltRow{"qwertyuiop", "QWERTYUIOP", 0x10}, AltRow{"asdfghjkl", "ASDFGHJKL", 0x1E},
        AltRow{"zxcvbnm", "ZXCVBNM", 0x2C}, AltRow{"1234567890-=", "!@#$%^&*()_+", 0x78}}) {
    // One index serves both strings, so they must be equally long and in the same key order.
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      SCOPED_TRACE(row.plain.substr(i, 1));
      // The expected code grows by one per key: 'p' is at index 9 of the first row, so Alt-p and
      // Alt-P must both give 0x10 + 9 = 0x19.
      const Key pc = Extended(static_cast<std::uint8_t>(row.first + i));
      EXPECT_EQ(WithModifiers(Char(row.plain[i]), kAlt), pc);
      EXPECT_EQ(WithModifiers(Char(row.shifted[i]), kAlt), pc);
    }
  }
}

}  // namespace
}  // namespace btq
