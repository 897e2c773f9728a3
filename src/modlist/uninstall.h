#pragma once

#include <string_view>

#include "program/program.h"

namespace btq {

// How an Uninstall ended, when it did not stop the program.
enum class UninstallOutcome {
  kRemoved,
  kWasNotInstalled,
  kListMissing,
};

// Menu choice 2: asks for the game directory, uninstalls (RemoveEntry) and reports the outcome.
void UninstallModule(Program& program);

// Removes every entry of this module for the game directory (GameDir), however it spells it
// (EntryMatch): its command line and the line after it, from the module list there, and keeps them
// in `program.entry_lines_held`. The other lines are copied whole into a copy
// beside the list, which replaces it (see EditList): the game has either its old list or the new
// one at every moment, and the new list keeps the old one's owner, permissions, access list and
// extended attributes. A list another run holds stops the program with access denied.
UninstallOutcome RemoveEntry(Program& program);

// The line that reports the outcome.
std::string_view UninstallMessage(UninstallOutcome outcome);

}  // namespace btq
