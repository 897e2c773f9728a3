#pragma once

#include <string_view>

#include "cli/command_line.h"
#include "cli/command_result.h"
#include "cli/exit_status.h"
#include "cli/line_output.h"
#include "program/program.h"

namespace btq {

// Does what `command_line` asks for, anything but the menu, and returns the exit status (an
// ExitStatus). The commands run as from the menu, in the module directory (-C, else the current
// one), without the dialogue: their one report line goes to standard output. Install, Uninstall
// and Configure first stop with file not found (2) when the module directory holds no BTQ.EXE,
// unless forced. The game directory is taken in its one spelling (DirectorySpelling). Install and
// Uninstall end with kDone when the list ends with or without the entry as asked, also when it
// already did, and with kAnswerIsNo when the game's list is not there; Install with kDataError
// when the entry would be longer than 255 characters or read out of step, with nothing written;
// Status with kDone when the entry is there and kAnswerIsNo when not. Show prints the settings
// file as Configure's options; Configure keeps the settings not given from it, saves without
// asking, and leaves a file that already holds the result alone ("Configuration file
// unchanged."). Both first stop with path not found (3) when the settings file's full DOS name is
// longer than DOS takes. A settings file that Show or Configure needs and is not there, or is not
// what Configure writes, ends the run with its line on standard error (kAnswerIsNo for Show,
// kUsage for Configure; kDataError). Help
// and the version go to standard output with kDone, a usage error to standard error with kUsage.
// A failure stops the program with its runtime error, as in the menu, its note naming the file
// and the cause. A refusal that is no stop (a missing list, an entry too long or out of step, a
// settings file not as written) is named on standard error too. With --dry-run a command does all
// but the change, its report line behind "dry run: ", and ends with kWouldChange when it would
// change a file; with --json its report is one JSON object (WriteResultObject), and a stop writes
// one as well.
int RunScripted(const CommandLine& command_line, Program& program, LineOutput& output);

}  // namespace btq
