#pragma once

#include <string>
#include <string_view>

namespace btq {

// The escape sequences that colour and clear a terminal that understands ANSI (xterm and its
// kind, the Linux console).

// Sets the foreground to a PC palette colour, 0 to 15: bright colours with the bright codes
// rather than bold, the dark ones switching bold off first, so that a console showing bold as
// bright does not stay bright.
std::string AnsiForeground(int pc_colour);

// The terminal's own foreground colour again.
inline constexpr std::string_view kAnsiDefaultForeground = "\x1b[39m";

// Homes the cursor and erases the whole screen, without a terminal reset.
inline constexpr std::string_view kAnsiClearScreen = "\x1b[H\x1b[2J";

}  // namespace btq
