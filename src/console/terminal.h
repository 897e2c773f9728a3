#pragma once

#include <cstdint>
#include <string_view>

namespace btq {

// The bytes of the user's terminal: the one part of the console that differs between platforms.
// Everything above it (keys, the line editor, colours) is built on these few calls.
class Terminal {
 public:
  enum class Input {
    kByte,     // a byte arrived
    kTimeout,  // nothing arrived within the wait
    kBreak,    // the user asked to break off the program (Ctrl-Break)
    kEnd,      // no more input will come (the terminal is gone, a pipe was closed)
  };

  virtual ~Terminal() = default;

  // Waits for the next input byte, at most `timeout_ms` milliseconds, or for ever when it is
  // negative. A pending break is reported before any byte.
  virtual Input ReadByte(std::uint8_t* byte, int timeout_ms) = 0;

  // Writes the bytes to the screen. Console output cannot fail; a lost terminal shows as the
  // end of input at the next read.
  virtual void Write(std::string_view bytes) = 0;

  // True once the user has asked for a break; cleared by nothing, as the program ends.
  virtual bool BreakPending() = 0;

  // Empties the keyboard buffer: keys typed ahead are dropped.
  virtual void DiscardInput() = 0;

  // Whether the input and the output are a terminal. Escape sequences are written only to a
  // terminal, and a line typed into a pipe may also end with LF.
  virtual bool InputIsTerminal() const = 0;
  virtual bool OutputIsTerminal() const = 0;

  // Puts the terminal into the mode the program needs (keys one at a time, no echo, no signal
  // keys) and back into the mode it was found in. Leaving is safe to call more than once.
  virtual void EnterRawMode() = 0;
  virtual void LeaveRawMode() = 0;
};

}  // namespace btq
