#pragma once

#include "base/stop.h"
#include "cli/command_line.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"

namespace btq {

// The stop path's end of a run from the command line: every stop is told on standard error,
// never on standard output, as a plain line of the platform: the runtime-error line after a line
// "btqcfg: PATH: what happened" that names the failure, or "^C" after a break. It asks for no
// memory, so that running out of it is told as well. Set before anything else can stop the run.
StopHandler& CommandLineStops();

// Runs what the command line asks for (RunScripted), with its lines on the
// standard output and error as plain text lines of the platform, and ends the program with the
// exit status. The terminal is never taken over; a break (SIGINT, SIGTERM, ...) that came during
// a command is noticed before its report line, which is then "^C" with status 255. Returns only
// when the arguments ask for the menu, once the directory it is to run in is the current one,
// with the command line the menu is to take its drive map and code page from. The drives of a
// DOSBox configuration are taken first (TakeDosBoxConf); a command notes on standard error the
// mount lines passed over.
CommandLine RunFromCommandLine(CommandLine command_line, Console& console, Terminal& terminal,
                               FileSystem& files);

}  // namespace btq
