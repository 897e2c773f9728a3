#pragma once

#include "cli/command_line.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"

namespace btq {

// Runs what the command line asks for (RunScripted), with its lines on the standard output and
// error as plain text lines of the platform, its stops told by ScriptedRunStops, and ends the
// program with the exit status. The terminal is never taken over; a break (SIGINT, SIGTERM, ...)
// that came during a command is noticed before its report line, which is then "^C" with status
// 255. Returns only when the arguments ask for the menu, once the directory it is to run in is
// the current one, with the command line the menu is to take its drive map and code page from.
// The drives of a DOSBox configuration are taken first (TakeDosBoxConf); a command notes on
// standard error the mount lines passed over.
CommandLine RunFromCommandLine(CommandLine command_line, Console& console, Terminal& terminal,
                               FileSystem& files);

}  // namespace btq
