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

// Removes every copy of this module's entry (its command line and the line after it) from the
// module list in `program.GameDir`. The other lines are copied whole into "3rdparty.tmp" in the
// program directory, which is synced and then renamed over the list in one step, so that at every
// moment the game has either its old list or the new one. The new list keeps the old one's
// permission bits (and owner, where allowed). A linked list has the file its links lead to
// replaced, and the links stay.
//
// The list and the copy are locked against other runs until the list is replaced; a list another
// program changed while it was copied is copied again. A read-only list, a list or copy another
// run holds, a list that keeps changing, or a "3rdparty.tmp" that is a link, a second name of
// another file or no regular file, stops the program with access denied.
UninstallOutcome RemoveEntry(Program& program);

// The line that reports the outcome.
std::string_view UninstallMessage(UninstallOutcome outcome);

}  // namespace btq
