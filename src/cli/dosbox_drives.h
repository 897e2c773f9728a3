#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace btq {

class FileSystem;

// Adds to the drives of --drive those of the mount lines of the DOSBox configuration the command
// line names, where --drive gives no folder for the same letter, and notes in `*notes` the mount
// lines passed over ("FILE: line N: ..."). A configuration that cannot be read, or that gives no
// drive, makes the command line a usage error that names it. Then, whatever their source, every
// folder of the map is taken as the system resolves it, links followed, as the emulator follows
// them.
void TakeDosBoxConf(CommandLine& command_line, FileSystem& files, std::vector<std::string>* notes);

}  // namespace btq
