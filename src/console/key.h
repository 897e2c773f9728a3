#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace btq {

// A key as a PC keyboard reports it: a character code, or code 0 and a scan code for a key
// without a character (cursor and function keys, Alt combinations). A character of several bytes
// (UTF-8, or a code page of two-byte characters) is one key: its code is the first byte, and it
// carries the other bytes along.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  std::array<std::uint8_t, 3> more_bytes{};
  std::uint8_t more_count = 0;

  bool operator==(const Key&) const = default;

  // The character's bytes: the code, then the rest of a character of several bytes.
  std::string Character() const {
    std::string bytes(1, static_cast<char>(code));
    for (std::uint8_t i = 0; i < more_count; ++i) bytes.push_back(static_cast<char>(more_bytes[i]));
    return bytes;
  }
};

// A key without a character code, given by its scan code alone.
constexpr Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

namespace scan {
inline constexpr std::uint8_t kAltEsc = 0x01;
inline constexpr std::uint8_t kCtrlAt = 0x03;
inline constexpr std::uint8_t kAltBackspace = 0x0E;
inline constexpr std::uint8_t kShiftTab = 0x0F;
inline constexpr std::uint8_t kAltEnter = 0x1C;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kCentre = 0x4C;  // the keypad's 5 without Num Lock
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // to Shift-F10, 0x5D
inline constexpr std::uint8_t kCtrlF1 = 0x5E;   // to Ctrl-F10, 0x67
inline constexpr std::uint8_t kAltF1 = 0x68;    // to Alt-F10, 0x71
inline constexpr std::uint8_t kAlt1 = 0x78;     // Alt-1 to Alt-9, Alt-0, Alt--, Alt-=: to 0x83
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltTab = 0xA5;
// A key the PC has no code for: a well-formed sequence the decoder does not know, or a
// combination such as Alt with a letter outside ASCII. No PC key, menu choice, edit key, digit
// or letter has this code.
inline constexpr std::uint8_t kUnknown = 0xFF;
}  // namespace scan

inline constexpr std::uint8_t kBackspaceCode = 8;
inline constexpr std::uint8_t kTabCode = 9;
inline constexpr std::uint8_t kEnterCode = 13;
inline constexpr std::uint8_t kEscCode = 27;

}  // namespace btq
