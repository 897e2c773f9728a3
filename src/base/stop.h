#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "base/failure_note.h"
#include "base/io_error.h"

namespace btq {

inline constexpr int kBreakExitStatus = 255;

// What must be put right before the program ends, however it ends: the console writes out what
// it holds and `last_words`, and gives the terminal back to the user.
class StopHandler {
 public:
  virtual void Shutdown(std::string_view last_words) = 0;

 protected:
  ~StopHandler() = default;
};

// The handler the stop path calls; none in unit tests, where the last words go to standard
// output.
void SetStopHandler(StopHandler* handler);

// From now on, memory that cannot be had ends the program with runtime error 203 through the
// stop path, wherever it is asked for. The stop path itself asks for none.
void StopWhenOutOfMemory();

// Holds off the stop for memory running out over a few steps that must not be cut short (from
// creating a temporary file to renaming or removing it): a reserve set aside at the start is
// given up so that the steps can go on, and the program stops with error 203 when the hold ends.
// Running out again within the hold stops at once.
class OutOfMemoryHold {
 public:
  OutOfMemoryHold();
  ~OutOfMemoryHold();
  OutOfMemoryHold(const OutOfMemoryHold&) = delete;
  OutOfMemoryHold& operator=(const OutOfMemoryHold&) = delete;
};

// The one way the program ends: hands `last_words` to the stop handler, which writes them out
// and restores the terminal, and exits with `status`. Open files are not written out; the system
// closes them. It allocates no memory, so that it works when none is left.
[[noreturn]] void StopProgram(int status, std::string_view last_words);

// While the program stops with a runtime error, for the stop handler: what failed, as the
// failing call noted it, or else the error's cause by its number alone. Nothing for any other
// stop.
std::optional<FailureNote> FailureOfThisStop();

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
