#pragma once

#include "program/program.h"

namespace btq {

// The program's only loop: draws the menu, runs the chosen command, pauses, and ends the program
// with exit status 0 when the last key read is the digit 5.
[[noreturn]] void MainMenu(Program& program);

}  // namespace btq
