#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Turns the terminal's bytes into PC keys:
// - escape sequences of cursor, editing, function and keypad keys in the forms of xterm, the
//   Linux console, rxvt, screen and tmux, and VT220, with xterm's and rxvt's modifier forms,
//   become the PC's codes; any other well-formed sequence is one key with scan::kUnknown;
// - Esc followed at once by a key is that key with Alt; a lone Esc is told from it by a short
//   wait;
// - a well-formed UTF-8 character is one key, unless the bytes are read as single-byte
//   characters; any other byte is a character of its own;
// - DEL, which most terminals send for Backspace, becomes Backspace.
// A sequence cut off by the wait, the end of input or a control byte is dropped, or read as the
// Alt key its first bytes make (Esc [ alone is Alt-[); the control byte is read as itself.
class KeyReader {
 public:
  // `utf8` false reads every byte as a character of its own, as the bytes of a code page are.
  explicit KeyReader(ByteSource& bytes, bool utf8 = true) : bytes_(bytes), utf8_(utf8) {}

  // The next key, or nothing when the user broke off or the input ended.
  std::optional<Key> Next();

  // How long a byte after Esc may take to count as part of a sequence, and a byte of a UTF-8
  // character to count as part of it.
  static constexpr int kSequenceWaitMs = 75;

  // How many bytes have been read from the source but not yet decoded into a key.
  std::size_t BytesHeld() const { return held_.size(); }

 private:
  // A key as decoded, with the modifiers its sequence names.
  struct Decoded {
    Key key;
    unsigned modifiers = 0;
  };

  std::optional<std::uint8_t> Fetch(int timeout_ms);
  std::optional<std::uint8_t> FetchInSequence();
  void Unread(std::string_view bytes);

  std::optional<Decoded> DecodeAfterEsc();
  std::optional<Decoded> DecodeSequence(std::uint8_t introducer);
  Key DecodeCharacter(std::uint8_t first);

  ByteSource& bytes_;
  const bool utf8_;
  std::string held_;  // bytes read ahead, decoded first
  bool broken_off_ = false;
  bool after_cr_ = false;  // the last byte from a pipe was CR
};

}  // namespace btq
