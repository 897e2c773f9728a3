#pragma once

#include "program/program.h"

namespace btq {

// Menu choice 2: asks for the game directory and removes every copy of this module's entry (its
// command line and the line after it) from the game's module list. The other lines are copied
// whole into "3rdparty.tmp" in the program directory, which is synced and then renamed over the
// list in one step, so that at every moment the game has either its old list or the new one. The
// new list keeps the old one's permission bits (and owner, where allowed). A linked list has the
// file its links lead to replaced, and the links stay.
//
// The list and the copy are locked against other runs until the list is replaced; a list another
// program changed while it was copied is copied again. A read-only list, a list or copy another
// run holds, a list that keeps changing, or a "3rdparty.tmp" that is a link, a second name of
// another file or no regular file, stops the program with access denied.
void UninstallModule(Program& program);

}  // namespace btq
