/*
 * Works out which key code results when modifiers are held with a key. WithModifiers sorts the key
 * into one of four cases: Tab, another character, F1 to F10, or a remaining key without a
 * character. Characters with Alt go through AltScanCodeOf and its keyboard rows; the other changed
 * codes are chosen by Pick from a set of four. The tables are constant and no state is kept
 * between calls.
 */
#include "console/pc_keys.h"

#include <string_view>

namespace btq {
namespace {

// Characters whose Alt scan codes follow each other along a row of the US keyboard, unshifted
// and shifted.
struct AltRow {
  // Both strings list the same keys in the same order, so a position in either is the offset from
  // `first_scan_code`.
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t first_scan_code;
};

// The offset is the index in the string: 'n' is at index 6 of the third row, giving 0x2B + 6 =
// 0x31.
constexpr AltRow kAltRows[] = {
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    {"1234567890-=", "!@#$%^&*()_+", scan::kAlt1},
};

// The codes of a key without a character, plain and with Shift, Ctrl or Alt held.
struct ModifiedCodes {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr ModifiedCodes kExtendedKeys[] = {
    {scan::kHome, scan::kHome, 0x77, 0x97},
    {scan::kUp, scan::kUp, 0x8D, 0x98},
    {scan::kPageUp, scan::kPageUp, 0x84, 0x99},
    {scan::kLeft, scan::kLeft, 0x73, 0x9B},
    {scan::kCentre, scan::kCentre, 0x8F, scan::kUnknown},
    {scan::kRight, scan::kRight, 0x74, 0x9D},
    {scan::kEnd, scan::kEnd, 0x75, 0x9F},
    {scan::kDown, scan::kDown, 0x91, 0xA0},
    {scan::kPageDown, scan::kPageDown, 0x76, 0xA1},
    {scan::kInsert, scan::kInsert, 0x92, 0xA2},
    {scan::kDelete, scan::kDelete, 0x93, 0xA3},
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF11 + 1, scan::kCtrlF11 + 1, scan::kAltF11 + 1},
};

// The order of the tests is the precedence: with Ctrl and Alt both held, the `alt` code is
// returned before Ctrl is looked at.
std::uint8_t Pick(const ModifiedCodes& codes, unsigned modifiers) {
  if ((modifiers & modifier::kAlt) != 0) return codes.alt;
  if ((modifiers & modifier::kCtrl) != 0) return codes.ctrl;
  if ((modifiers & modifier::kShift) != 0) return codes.shift;
  return codes.plain;
}

std::uint8_t AltScanCodeOf(std::uint8_t code) {
  switch (code) {
    // These four keys have no place in the rows below, so their codes are chosen one by one.
    case kEscCode:
      return scan::kAltEsc;
    case kBackspaceCode:
      return scan::kAltBackspace;
    case kEnterCode:
      return scan::kAltEnter;
    case kTabCode:
      return scan::kAltTab;
    default:
      break;
  }
  for (const AltRow& row : kAltRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(static_cast<char>(code));
      if (at != std::string_view::npos) {
        return static_cast<std::uint8_t>(row.first_scan_code + at);
      }
    }
  }
  return scan::kUnknown;
}

}  // namespace

Key WithModifiers(Key plain, unsigned modifiers) {
  // Folded into Alt first, so that the tests below and Pick need to know only three modifiers.
  if ((modifiers & modifier::kMeta) != 0) modifiers |= modifier::kAlt;
  // Must come before the general character case, which would return Tab unchanged for Shift or
  // Ctrl.
  if (plain.code == kTabCode) {
    // Tab is the one character key that Shift and Ctrl make a key without a character.
    return modifiers == 0
               ? plain
               : Extended(Pick({0, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab}, modifiers));
  }
  if (plain.code != 0) {
    if ((modifiers & modifier::kAlt) == 0) return plain;
    // The PC gives Alt-Space as a space.
    if (plain.code == ' ') return plain;
    // The rows hold single-byte characters, so a character with further bytes is not looked up by
    // its first byte.
    if (plain.more_count != 0) return Extended(scan::kUnknown);
    return Extended(AltScanCodeOf(plain.code));
  }
  if ((modifiers & (modifier::kShift | modifier::kCtrl | modifier::kAlt)) == 0) return plain;
  // F1 to F10 are consecutive in each set, so one offset serves them all: F10 is 9 past F1, and
  // with Alt 0x68 + 9 = 0x71. The 0 passed for the plain code is never picked, as a modifier is
  // known to be held here.
  if (plain.scan >= scan::kF1 && plain.scan < scan::kF1 + 10) {
    const auto offset = static_cast<std::uint8_t>(plain.scan - scan::kF1);
    return Extended(static_cast<std::uint8_t>(
        Pick({0, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1}, modifiers) + offset));
  }
  for (const ModifiedCodes& codes : kExtendedKeys) {
    // The plain code is the search key; a key found in no row ends as unknown.
    if (codes.plain == plain.scan) return Extended(Pick(codes, modifiers));
  }
  return Extended(scan::kUnknown);
}

}  // namespace btq
