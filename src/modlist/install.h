#pragma once

#include <string_view>

#include "program/program.h"

namespace btq {

// How an Install ended, when it did not stop the program.
enum class InstallOutcome {
  kInstalled,
  kAlreadyInstalled,
  kListMissing,
  // The module's and the game's directories together are too long for the entry's 255
  // characters; a cut entry would name a directory that is not there.
  kEntryTooLong,
  // The game would read an entry added to the list out of step with its lines: the pairs are out
  // of step already, or a bare LF ends lines that other readers split there.
  kOutOfStep,
};

// Menu choice 1: asks for the game directory, installs (InstallEntry) and reports the outcome.
void InstallModule(Program& program);

// Adds this module's entry to the module list in the game directory (GameDir), unless the list is
// missing (or is no regular file), the entry would not fit in 255 characters, the list already
// holds an entry of this module for the game directory, however it spells it (EntryMatch; the
// entries it holds are kept in `program.entry_lines_held`, LookForEntries), or the game would
// read the entry out of step (FindEntryPlace; `program.entry_out_of_step` then names the line,
// what is amiss there in check's words, and how to mend it). The list is locked against other
// runs from before the entry is looked for (a list another run holds stops the program with
// access denied), and replaced by a copy that holds its data up to the first Ctrl-Z, without the
// empty lines at its very end, and the entry there, on a line of its own (a bare LF ends no line);
// see EditList. The call returns only once the new list is on the disk.
InstallOutcome InstallEntry(Program& program);

// The line that reports the outcome.
std::string_view InstallMessage(InstallOutcome outcome);

}  // namespace btq
