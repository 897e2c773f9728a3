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
// or already holds the entry. The entry starts on a line of its own, and the call returns only
// once the list is closed and on the disk; a failed append cuts the list back to what it held
// and stops the program.
InstallOutcome InstallEntry(Program& program);

// The line that reports the outcome.
std::string_view InstallMessage(InstallOutcome outcome);

}  // namespace btq
