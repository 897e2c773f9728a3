#pragma once

namespace btq {

// What a screen does besides showing text.
struct ScreenAbilities {
  bool colours = false;
  bool clearing = false;
};

// The environment's values come as getenv gives them, nullptr when unset. NO_COLOR asks for no
// colours when it is set and not empty, whatever it holds.

// A terminal driven with escape sequences: none where the output is no terminal, or where TERM
// names none with cursor control, unset, empty or "dumb", which would show them as they are; no
// colours where NO_COLOR asks for none, the screen still cleared.
ScreenAbilities EscapeSequenceAbilities(bool output_is_terminal, const char* term,
                                        const char* no_color);

// A console driven with its own calls, which TERM does not describe: no colours where NO_COLOR
// asks for none.
ScreenAbilities ConsoleCallAbilities(bool output_is_console, const char* no_color);

}  // namespace btq
