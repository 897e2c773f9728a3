#pragma once

#include <cstdint>
#include <optional>

#include "console/terminal.h"

namespace btq {

// A key as a PC keyboard reports it: a character code, or code 0 and a scan code for a key
// without a character (cursor and function keys).
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kCtrlAt = 3;
}  // namespace scan

inline constexpr std::uint8_t kBackspaceCode = 8;
inline constexpr std::uint8_t kEnterCode = 13;
inline constexpr std::uint8_t kEscCode = 27;

// Turns the terminal's bytes into PC keys: escape sequences of cursor, editing and function keys
// (xterm, VT100 and Linux console forms) become code 0 and the scan code; DEL, which most
// terminals send for Backspace, becomes Backspace. A lone Esc is told from the start of a
// sequence by a short wait, and an unknown or cut-off sequence is dropped whole.
class KeyReader {
 public:
  explicit KeyReader(Terminal& terminal) : terminal_(terminal) {}

  // The next key, or nothing when the user broke off or the input ended.
  std::optional<Key> Next();

  // How long a byte after Esc may take to count as part of a sequence.
  static constexpr int kSequenceWaitMs = 75;

 private:
  // Reads the rest of a sequence begun with Esc and `introducer`; false when it names no key.
  bool ReadSequence(std::uint8_t introducer, Key* key);
  std::optional<std::uint8_t> ReadSequenceByte();

  Terminal& terminal_;
  std::optional<std::uint8_t> pushed_back_;
  bool after_cr_ = false;
};

}  // namespace btq
