#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "console/file_system.h"

namespace btq {

class Console;

inline constexpr int kBreakExitStatus = 255;

// The console that the stop path writes out and gives back to the user; none in unit tests.
void SetStopConsole(Console* console);

// The one way the program ends: writes out the console and `last_words`, restores the terminal
// and exits with `status`. Open files are not written out; the system closes them.
[[noreturn]] void StopProgram(int status, std::string_view last_words);

// The line "Runtime error NNN at XXXX:YYYY." of a failure; the location names the source file
// (by a number) and the line of the failing call.
std::string RuntimeErrorLine(IoError error, const std::source_location& where);

// Ends the program with the runtime-error line and exit status `error`.
[[noreturn]] void StopWithRuntimeError(
    IoError error, const std::source_location& where = std::source_location::current());

// Stops the program if `error` reports a failure; follows every file operation.
inline void IoCheck(IoError error,
                    const std::source_location& where = std::source_location::current()) {
  if (error != kIoOk) StopWithRuntimeError(error, where);
}

}  // namespace btq
