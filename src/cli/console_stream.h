#pragma once

#include <cstdio>
#include <string_view>

namespace btq {

// Whether the standard stream goes to a console that takes characters rather than bytes: a
// Windows console, whose own output code page may not be the program's. Never on Linux, where
// the terminal takes the bytes.
bool IsConsole(std::FILE* stream);

// What a text written to a standard stream is spelt in.
enum class TextSpelling {
  kProgram,  // the program's own texts: on Windows, characters of its code page
  kUtf8,     // UTF-8, as a JSON object is on every platform
};

// Writes the text, spelt as `spelling` says, to the console the stream goes to, as its
// characters; false, with errno set, when the console did not take them all. Only for a stream
// that IsConsole.
bool WriteToConsole(std::FILE* stream, std::string_view text, TextSpelling spelling);

}  // namespace btq
