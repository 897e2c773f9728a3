#pragma once

namespace btq {

// What a screen does besides showing text.
struct ScreenAbilities {
  bool colours = false;
  bool clearing = false;
};

// Whether NO_COLOR, as the environment holds it (nullptr when unset), asks for no colours: set
// and not empty, whatever it holds.
bool NoColourAsked(const char* no_color);

// A terminal driven with escape sequences: none where the output is no terminal, or where TERM
// (nullptr when unset) names none with cursor control, unset, empty or "dumb", which would show
// them as they are; no colours where NO_COLOR asks for none, the screen still cleared.
ScreenAbilities EscapeSequenceAbilities(bool output_is_terminal, const char* term,
                                        const char* no_color);

// A console driven with its own calls, which TERM does not describe: no colours where NO_COLOR
// asks for none.
ScreenAbilities ConsoleCallAbilities(bool output_is_console, const char* no_color);

}  // namespace btq
