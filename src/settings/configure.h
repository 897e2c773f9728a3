#pragma once

#include "program/program.h"

namespace btq {

// Menu choice 3: asks for the four settings, each typed afresh, and on "Y" or "y" writes them to
// the settings file. The number of turns is asked again until it lies from 1 to 32767; a run that
// is not a number stops the program with error 106 before any file is touched. The key of the
// save question is the command's own and is never handed back to the menu.
void ConfigureModule(Program& program);

}  // namespace btq
