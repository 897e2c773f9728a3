#pragma once

#include "cli/command_line.h"

namespace btq {

// The program's command line, read from the arguments after its name and the drive map of the
// environment, BTQCFG_DRIVES. On Windows they are taken as the system holds them, in UTF-16, and
// spelt in the program's code page; an argument or a map that the page cannot hold is a usage
// error that names it. One implementation per platform.
CommandLine ReadArguments(int argc, char** argv);

}  // namespace btq
