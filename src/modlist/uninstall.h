#pragma once

#include "program/program.h"

namespace btq {

// Menu choice 2: asks for the game directory and removes every copy of this module's entry (its
// command line and the line after it) from the game's module list. The other lines are copied
// whole into "3rdparty.tmp" in the program directory, which is synced and then renamed over the
// list in one step, so that at every moment the game has either its old list or the new one. The
// new list keeps the old one's permission bits (and owner, where allowed). A read-only list, or a
// "3rdparty.tmp" that is a symbolic link, stops the program with access denied.
void UninstallModule(Program& program);

}  // namespace btq
