#pragma once

#include <string_view>

#include "program/program.h"

namespace btq {

// How an Install ended, when it did not stop the program.
enum class InstallOutcome {
  kInstalled,
  kAlreadyInstalled,
  kListMissing,
};

// Menu choice 1: asks for the game directory, installs (InstallEntry) and reports the outcome.
void InstallModule(Program& program);

// Appends this module's entry to the module list in `program.GameDir`, unless the list is missing
// (or is no regular file) or already holds the entry. The list is locked against other runs from
// before the entry is looked for (a list another run holds stops the program with access denied),
// and a linked list is appended to where its links lead. The entry starts on a line of its own (a
// bare LF ends no line) and goes to the list's end, as the end is at that moment, in one write;
// the call returns only once the list is closed and on the disk; a failed append cuts the list
// back to what it held and stops the program.
InstallOutcome InstallEntry(Program& program);

// The line that reports the outcome.
std::string_view InstallMessage(InstallOutcome outcome);

}  // namespace btq
