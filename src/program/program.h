#pragma once

#include <optional>
#include <source_location>
#include <string>

#include "base/stop.h"
#include "console/console.h"
#include "files/file_system.h"
#include "files/path.h"
#include "program/settings_record.h"

namespace btq {

// What lives for the whole run and is shared by the menu and the commands. The commands are
// handed this and nothing else, so that they can be run against a scripted console and a fake
// file system.
struct Program {
  Console& console;
  FileSystem& files;
  // The directory the program runs from, ending with the separator; taken afresh at every menu.
  // Empty when the system could not tell it; commands take it through ProgramDirInUse.
  std::string ProgramDir;
  // The host game's directory as the user typed it, ending with the separator.
  std::string GameDir;
  SettingsRecord Settings;
};

// Takes the program directory afresh from the current directory, with the separator added; empty
// when the system cannot tell it.
inline void TakeProgramDir(Program& program) {
  const std::optional<std::string> current_dir = program.files.CurrentDir();
  program.ProgramDir = current_dir ? WithSeparator(*current_dir) : std::string();
}

// The program directory for a command that is about to name a file in it. The directory may have
// been removed since the menu took it; once the system cannot tell the current directory, the
// program stops with path not found (3) before the command writes anything, rather than naming
// files in a directory that is gone.
inline const std::string& ProgramDirInUse(
    const Program& program, const std::source_location& where = std::source_location::current()) {
  if (!program.files.CurrentDir()) StopWithRuntimeError(kPathNotFound, where);
  return program.ProgramDir;
}

}  // namespace btq
