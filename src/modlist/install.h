#pragma once

#include "program/program.h"

namespace btq {

// Menu choice 1: asks for the game directory and appends this module's entry to the game's
// module list, unless the list is missing (or is no regular file) or already holds the entry. The
// list is locked against other runs from before the entry is looked for (a list another run holds
// stops the program with access denied), and a linked list is appended to where its links lead.
// The entry starts on a line of its own (a bare LF ends no line) and goes to the list's end, as
// the end is at that moment, in one write; the success message comes only once the list is closed
// and on the disk; a failed append cuts the list back to what it held and stops the program.
void InstallModule(Program& program);

}  // namespace btq
