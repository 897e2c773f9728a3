#pragma once

#include <optional>
#include <string_view>

#include "console/key.h"
#include "console/screen_abilities.h"
#include "console/utf8.h"

namespace btq {

// The user's screen and keyboard: the one part of the console that differs between platforms.
// Everything above it (the line editor, the number reader, the commands) is built on these
// few calls.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Waits for the next key as a PC keyboard reports it. Nothing when the user broke off the
  // program (Ctrl-Break) or no more input will come (the terminal is gone, a pipe was closed).
  virtual std::optional<Key> ReadKey() = 0;

  // Writes the bytes to the screen, at the latest before the next key is read and when the
  // terminal is given back. Console output cannot fail; a lost terminal shows as the end of
  // input at the next read.
  virtual void Write(std::string_view bytes) = 0;

  // Sets the foreground to a PC palette colour, 0 to 15, keeping the background; puts back the
  // foreground the terminal was found with; fills the screen with spaces in the current colours
  // and homes the cursor. Called only where Abilities() has them, and each takes effect after
  // everything written before it.
  virtual void SetForeground(int pc_colour) = 0;
  virtual void ResetForeground() = 0;
  virtual void ClearScreen() = 0;

  // True once the user has asked for a break; cleared by nothing, as the program ends.
  virtual bool BreakPending() = 0;

  // Waits up to `milliseconds` for the user to break off the program, reading no keys; whether
  // they did. A break asked for before ends the wait at once.
  virtual bool WaitForBreak(int milliseconds) = 0;

  // Empties the keyboard buffer: keys typed ahead are dropped.
  virtual void DiscardInput() = 0;

  // Whether the output is a terminal, where a line left open is ended before it is given back.
  virtual bool OutputIsTerminal() const = 0;
  // Whether the screen shows colours and can be cleared: a terminal only, and only one that
  // can and is not asked not to (ScreenAbilities).
  virtual ScreenAbilities Abilities() const = 0;

  // How the screen makes characters of the bytes written to it, and the keyboard of the bytes
  // of its keys: UTF-8, unless the terminal has a code page of its own.
  virtual CharacterLength Characters() const { return Utf8CharacterLength; }

  // Puts the terminal into the mode the program needs (keys one at a time, no echo, no signal
  // keys) and back into the mode it was found in. Leaving is safe to call more than once.
  virtual void EnterRawMode() = 0;
  virtual void LeaveRawMode() = 0;
};

// The platform's own terminal; one implementation per platform, the build picks the file. The
// first call, which comes before the program opens any file, puts the null device in place of a
// standard input or output that the program was started without, so that none of the program's
// own files takes its place; a missing input then reads as the end of input.
Terminal& SystemTerminal();

}  // namespace btq
