#pragma once

#include <cstdio>
#include <string_view>

namespace btq {

// Whether the standard stream goes to a console that takes characters rather than bytes: a
// Windows console, whose own output code page may not be the program's. Never on Linux, where
// the terminal takes the bytes.
bool IsConsole(std::FILE* stream);

// Writes the text, characters of the program's code page, to the console the stream goes to, as
// those characters; false, with errno set, when the console did not take them all. Only for a
// stream that IsConsole.
bool WriteToConsole(std::FILE* stream, std::string_view text);

}  // namespace btq
