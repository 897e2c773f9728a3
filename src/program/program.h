#pragma once

#include <optional>
#include <source_location>
#include <string>

#include "base/failure_note.h"
#include "base/stop.h"
#include "console/console.h"
#include "files/file_system.h"
#include "files/locked_file.h"
#include "files/path.h"
#include "program/settings_record.h"

namespace btq {

// The state that the menu and the commands share, on purpose: the commands take nothing and
// hand nothing back, so this is where the menu and each command meet. One Program lives for the
// whole run; main makes it with the platform's console and files, and the tests make theirs with
// a scripted console and a fake file system.
struct Program {
  Console& console;
  FileSystem& files;
  // The directory the program runs from, ending with the separator. Set by the menu at every pass
  // and by a run from the command line once, both through TakeProgramDir; read by the commands,
  // which name the module's program, its settings file and the list's copy in it. Empty when the
  // system could not tell it: a command stops before it uses it (CheckProgramDir).
  std::string ProgramDir;
  // The host game's directory, ending with the separator. Set by Install and Uninstall from the
  // typed answer (AskGameDir), or by a run from the command line from its argument; read by them
  // to find the list and to form the entry.
  std::string GameDir;
  // The module's settings. Set by Configure from the typed answers, or by a run from the command
  // line from its options; written to the settings file by SaveSettings.
  SettingsRecord Settings;
  // How long a lock that another run holds on the list or a copy is waited for; nothing waits
  // without it (the menu never waits).
  LockWaiter* lock_waiter = nullptr;
};

// Takes the program directory afresh from the current directory, with the separator added; empty
// when the system cannot tell it.
inline void TakeProgramDir(Program& program) {
  const std::optional<std::string> current_dir = program.files.CurrentDir();
  program.ProgramDir = current_dir ? WithSeparator(*current_dir) : std::string();
}

// Called once where a command starts to use the program directory. The directory may have been
// removed since the menu took it; once the system cannot tell the current directory, the program
// stops with path not found (3) before the command writes anything, rather than naming files in a
// directory that is gone.
inline void CheckProgramDir(const Program& program,
                            const std::source_location& where = std::source_location::current()) {
  if (!program.files.CurrentDir()) {
    // A directory never told keeps the note of why the system could not tell it.
    if (!program.ProgramDir.empty()) {
      NoteFailure(kPathNotFound, program.ProgramDir, "the module directory is no longer there");
    }
    StopWithRuntimeError(kPathNotFound, where);
  }
}

}  // namespace btq
