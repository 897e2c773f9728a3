#pragma once

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_code_page.h"
#include "console/console.h"
#include "files/drive_map.h"
#include "files/file_system.h"
#include "files/locked_file.h"
#include "files/path.h"
#include "program/settings_record.h"

namespace btq {

// The drives of a DOS emulator that runs the game, and the host's own names of the program and
// game directories on them. With a drive map, ProgramDir and GameDir are the directories as the
// game sees them ("D:\BTQ\"), which the entry is made of, and the files are opened in the host
// directories kept here.
struct EmulatorDrives {
  DriveMap map;             // empty: the game runs on the host, whose names the directories are
  std::string program_dir;  // the host's ProgramDir, ending with the separator
  std::string game_dir;     // the host's GameDir, ending with the separator
  // Why the game cannot see the current directory; a command stops on it.
  std::string unseen_program_dir;
  // The host names found for the files of the command under way (HostFileName), by the full
  // name looked for, so that the file a command probes, locks and replaces is one file whatever
  // happens to the directory meanwhile. Forgotten when the program directory is taken afresh.
  mutable std::map<std::string, std::string> found_files;
};

// The state that the menu and the commands share, on purpose: the commands take nothing and
// hand nothing back, so this is where the menu and each command meet. One Program lives for the
// whole run; main makes it with the platform's console and files, and the tests make theirs with
// a scripted console and a fake file system.
struct Program {
  Console& console;
  FileSystem& files;
  // The directory the program runs from, ending with the separator. Set by the menu at every pass
  // and by a run from the command line once, both through TakeProgramDir; read by the commands,
  // which name the module's program and its settings file in it (the list's copy lies beside the
  // list, in the game directory). Empty when the system could not tell it: a command stops
  // before it uses it (CheckProgramDir).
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
  // Its map set once at the start, from the command line or the environment; see EmulatorDrives.
  EmulatorDrives Emulator = {};
  // The DOS code page the texts of the settings file are written in, the terminal's UTF-8 turned
  // into it; nullptr where the texts are the terminal's bytes as they are (Windows).
  const DosCodePage* TextCodePage = nullptr;
  // A dry run from the command line: a command does everything up to the change (the checks,
  // the lock, the look for the entry) and writes nothing.
  bool dry_run = false;
  // Install and Uninstall write the list where it lies, through a marker, as they write a list
  // mounted on its name (--in-place: the host's side of a file bind-mounted into a container).
  bool in_place = false;
  // What a command tells besides its report, one line each (a leftover marker it found and why);
  // a run from the command line writes them on standard error.
  std::vector<std::string> notes = {};
};

// Takes the program directory afresh from the current directory, with the separator added; empty
// when the system cannot tell it. With a drive map it is the directory as the game sees it, and
// empty when the game cannot see it (SeenDosForm).
void TakeProgramDir(Program& program);

// With a drive map, stops with path not found (3) and the reason when the game cannot see the
// program directory, or without one when the system could not tell it: called where a command
// starts, before it writes anything. Afterwards ProgramDir holds the directory.
void CheckGameSeesProgramDir(const Program& program,
                             const std::source_location& where = std::source_location::current());

// The directories where the files of ProgramDir and GameDir are opened: these themselves without
// a drive map, their host directories with one.
const std::string& HostProgramDir(const Program& program);
const std::string& HostGameDir(const Program& program);

// The full name of the file `name` in the host directory `host_dir`. With a drive map an existing
// file is found as the emulator finds it, whatever the case of its name, once for each command;
// two files that the game cannot tell apart stop the program with path not found (3).
std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where = std::source_location::current());

// With a drive map, stops with path not found (3), `path` and the reason noted, when the file
// `name` in the directory `dos_dir` as the game names it has a full name longer than DOS takes
// (DosFileNameProblem): the game could not run or open it.
void CheckDosFileName(const Program& program, std::string_view path, std::string_view dos_dir,
                      std::string_view name,
                      const std::source_location& where = std::source_location::current());

// Called once where a command starts to use the program directory. The directory may have been
// removed since the menu took it; once the system cannot tell the current directory, the program
// stops with path not found (3) before the command writes anything, rather than naming files in a
// directory that is gone. With a drive map it also stops so when the game cannot see the
// directory (CheckGameSeesProgramDir).
void CheckProgramDir(const Program& program,
                     const std::source_location& where = std::source_location::current());

}  // namespace btq
