#pragma once

#include "cli/command_line.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"

namespace btq {

// Runs what the command line asks for, anything but the menu (RunScripted), with its lines on
// the standard output and error as plain text lines of the platform, and ends the program with
// the exit status. The terminal is never taken over; a break (SIGINT, SIGTERM, ...) that came
// during a command is noticed before its report line, which is then "^C" with status 255. The
// runtime-error line, too, is written as a plain line.
[[noreturn]] void RunFromCommandLine(const CommandLine& command_line, Console& console,
                                     Terminal& terminal, FileSystem& files);

}  // namespace btq
