#pragma once

#include <cstdint>
#include <optional>

#include "console/key.h"

namespace btq {

// The bytes of a terminal that sends keys as characters and escape sequences.
class ByteSource {
 public:
  enum class Input {
    kByte,     // a byte arrived
    kTimeout,  // nothing arrived within the wait
    kBreak,    // the user asked to break off the program (Ctrl-Break)
    kEnd,      // no more input will come (the terminal is gone, a pipe was closed)
  };

  virtual ~ByteSource() = default;

  // Waits for the next input byte, at most `timeout_ms` milliseconds, or for ever when it is
  // negative. A pending break is reported before any byte.
  virtual Input ReadByte(std::uint8_t* byte, int timeout_ms) = 0;

  // Whether the bytes come from a terminal; from a pipe, a line may also end with LF.
  virtual bool InputIsTerminal() const = 0;
};

// Turns the terminal's bytes into PC keys: escape sequences of cursor, editing and function keys
// (xterm, VT100 and Linux console forms) become code 0 and the scan code; DEL, which most
// terminals send for Backspace, becomes Backspace. A lone Esc is told from the start of a
// sequence by a short wait, and an unknown or cut-off sequence is dropped whole.
class KeyReader {
 public:
  explicit KeyReader(ByteSource& bytes) : bytes_(bytes) {}

  // The next key, or nothing when the user broke off or the input ended.
  std::optional<Key> Next();

  // How long a byte after Esc may take to count as part of a sequence.
  static constexpr int kSequenceWaitMs = 75;

 private:
  // Reads the rest of a sequence begun with Esc and `introducer`; false when it names no key.
  bool ReadSequence(std::uint8_t introducer, Key* key);
  std::optional<std::uint8_t> ReadSequenceByte();

  ByteSource& bytes_;
  std::optional<std::uint8_t> pushed_back_;
  bool after_cr_ = false;
};

}  // namespace btq
