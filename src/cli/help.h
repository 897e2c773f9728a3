#pragma once

#include "cli/line_output.h"

namespace btq {

// The help: the usage of each command and the options, from their tables, and the rest of its
// words, to standard output.
void PrintHelp(LineOutput& output);

// The version in the GNU form: the name and version, then the copyright and the licence.
void PrintVersion(LineOutput& output);

}  // namespace btq
