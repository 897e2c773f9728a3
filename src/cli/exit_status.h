#pragma once

namespace btq {

// What the exit status of a run from the command line says. A failure stops the run with the
// number of its runtime error instead (2 for a module directory without BTQ.EXE), which never
// takes these values, and a break with 255.
enum class ExitStatus : int {
  // As asked: the list or the settings are so, also when they already were; status finds the
  // entry, check nothing amiss; the help and the version are written.
  kDone = 0,
  // The answer is no: the game's list is not there, status finds no entry, check finds lines
  // amiss, show finds no BTQ.CFG.
  kAnswerIsNo = 1,
  // The help or the version could not be written, as GNU tools end then.
  kInfoNotWritten = 1,
  // --dry-run: the command would change a file.
  kWouldChange = 10,
  // EX_USAGE of sysexits.h: the arguments are wrong.
  kUsage = 64,
  // EX_DATAERR: a settings file that is not as configure writes it, an entry that 255
  // characters cannot hold, or one that the game would read out of step with the list's lines.
  kDataError = 65,
  // EX_IOERR: a command's report that standard output did not take.
  kOutputError = 74,
};

// The number the program ends with.
constexpr int ExitCode(ExitStatus status) { return static_cast<int>(status); }

}  // namespace btq
