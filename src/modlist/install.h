#pragma once

#include "program/program.h"

namespace btq {

// Menu choice 1: asks for the game directory and appends this module's entry to the game's
// module list, unless the list is missing or already holds the entry. The entry starts on a line
// of its own, and the success message comes only once the list is closed and on the disk; a
// failed append cuts the list back to what it held and stops the program.
void InstallModule(Program& program);

}  // namespace btq
