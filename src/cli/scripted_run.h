#pragma once

#include <string_view>

#include "cli/command_line.h"
#include "program/program.h"

namespace btq {

// The exit statuses of a run from the command line besides 0 (done) and the runtime errors'
// numbers, which never take these values.
inline constexpr int kListMissingStatus = 1;
inline constexpr int kUsageStatus = 64;  // EX_USAGE of sysexits.h
// The entry would be longer than 255 characters; nothing was written.
inline constexpr int kEntryTooLongStatus = 65;  // EX_DATAERR of sysexits.h

// Where a run from the command line writes its lines; each is given without its line end.
class LineOutput {
 public:
  virtual void Out(std::string_view line) = 0;  // standard output
  virtual void Err(std::string_view line) = 0;  // standard error

 protected:
  ~LineOutput() = default;
};

// Does what `command_line` asks for, anything but the menu, and returns the exit status. The
// commands run as from the menu, in the module directory (-C, else the current one), without
// the dialogue: their one report line goes to standard output. Install and Uninstall end with 0
// when the list ends with or without the entry as asked, also when it already did, and with
// kListMissingStatus when the game's list is not there; Install ends with kEntryTooLongStatus
// when the entry would not fit in 255 characters; Configure saves without asking. Help and
// the version go to standard output with 0, a usage error to standard error with kUsageStatus.
// A failure stops the program with its runtime error, as in the menu.
int RunScripted(const CommandLine& command_line, Program& program, LineOutput& output);

}  // namespace btq
