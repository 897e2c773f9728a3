#pragma once

#include "cli/command_line.h"

namespace btq {

// The program's command line, read from the arguments after its name. On Windows they are taken
// as the system holds them, in UTF-16, and spelt in the program's code page; an argument that the
// page cannot hold is a usage error that names it. One implementation per platform.
CommandLine ReadArguments(int argc, char** argv);

}  // namespace btq
