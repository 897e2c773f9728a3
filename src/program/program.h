#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_code_page.h"
#include "console/console.h"
#include "files/file_system.h"
#include "files/locked_file.h"
#include "program/game_view.h"
#include "program/settings_record.h"

namespace btq {

// The state that the menu and the commands share, on purpose: the commands take nothing and
// hand nothing back, so this is where the menu and each command meet. One Program lives for the
// whole run; main makes it with the platform's console and files, and the tests make theirs with
// a scripted console and a fake file system.
struct Program {
  Console& console;
  FileSystem& files;
  // What the game sees of the module and its own directory: ProgramDir, GameDir and the files
  // they hold, as the entry names them and on the host. Its module side is taken by the menu at
  // every pass and by a run from the command line once (TakeProgramDir), its game side by
  // Install and Uninstall from the typed answer (AskGameDir), or by a run from the command line
  // from its argument; the commands read it.
  GameView View;
  // The module's settings. Set by Configure from the typed answers, or by a run from the command
  // line from its options; written to the settings file by SaveSettings.
  SettingsRecord Settings;
  // How long a lock that another run holds on the list or a copy is waited for; nothing waits
  // without it (the menu never waits).
  LockWaiter* lock_waiter = nullptr;
  // The DOS code page the texts of the settings file are written in, the terminal's UTF-8 turned
  // into it; nullptr where the texts are the terminal's bytes as they are (Windows).
  const DosCodePage* TextCodePage = nullptr;
  // A dry run from the command line: a command does everything up to the change (the checks,
  // the lock, the look for the entry) and writes nothing.
  bool dry_run = false;
  // Install and Uninstall write the list where it lies, through a marker, as they write a list
  // mounted on its name (--in-place: the host's side of a file bind-mounted into a container).
  bool in_place = false;
  // What a command tells besides its report, one line each (a leftover marker it found and why,
  // an entry status found spelt otherwise, a program check cannot check); a run from the command
  // line writes them on standard error.
  std::vector<std::string> notes = {};
  // The lines of this module's entries as the last look of Install or Uninstall found them in
  // the list, each command line and its title, in the list's order: what a run from the command
  // line reports the list held.
  std::vector<std::string> entry_lines_held = {};
  // Where the last look of Install found the entry would go in the list: behind the first
  // `entry_data_kept` bytes of its data, the empty lines at its end left out; or, where the game
  // would read the entry out of step there, why (the line, what is amiss there in check's words,
  // and how to mend it), and nothing is written.
  std::uint64_t entry_data_kept = 0;
  std::string entry_out_of_step = {};
};

}  // namespace btq
