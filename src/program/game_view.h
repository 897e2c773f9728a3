#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "emulator/drive_map.h"
#include "emulator/game_names.h"

namespace btq {

struct Program;

// The host game's list of installed add-on modules, a text file in the game's directory.
inline constexpr char kModuleListName[] = "3rdparty.dat";
// The add-on module's own program, in the module's directory, which the entry names.
inline constexpr char kModuleProgramName[] = "BTQ.EXE";

// What the game sees of the module and of its own directory, worked out where a command starts
// and checked there once; every step after it reads it and spells no directory again. With a
// drive map (a DOS emulator runs the game) the directories as the entry names them are the
// game's ("D:\BTQ\"), and the files are opened by the host names kept here, found as the
// emulator finds them; without one both forms are the host's.
struct GameView {
  // The module's directory, the one the program runs from (TakeProgramDir): as the entry names
  // it, and on the host, each ending with the separator. Both are empty when the system could
  // not tell it; ProgramDir alone is when the game cannot see it, and module_unseen says why.
  std::string ProgramDir;
  std::string module_dir;
  std::string module_unseen;
  // The game's directory, as the entry names it and on the host (TakeGameDir), and the host's
  // full name of the list in it (FindModuleList).
  std::string GameDir;
  std::string game_dir;
  std::string list;
  // The host's full name of the module's settings file, found where a command first needs it.
  std::string settings_file;
  // The emulator's drives, set once for the run; empty where the game runs on the host.
  DriveMap map;

  // How the game names what it is shown, as the drives make it.
  const GameNames& names() const { return GameNamesOf(map); }
};

// The module's directory and the game's, each in both its forms.
inline SeenDir ModuleDirOf(const GameView& view) { return {view.ProgramDir, view.module_dir}; }
inline SeenDir GameDirOf(const GameView& view) { return {view.GameDir, view.game_dir}; }

// The view of a game on the host from the module directory `dir` (ending with the separator):
// both its forms are `dir`.
GameView OnTheHost(const std::string& dir);

// Takes the module directory afresh from the current directory, with the separator added
// (GameNames::ModuleDir), and forgets the rest of the view but the map, from which it picks the
// game's names: by the menu at every pass and by a run from the command line once.
void TakeProgramDir(Program& program, EntryForm form = EntryForm::kAsGiven);

// Where a run from the command line starts: stops with path not found (3) when the system could
// not tell the module directory or the game cannot see it (CheckGameSeesProgramDir), and, where
// the program runs as root, with access denied when others could swap its files
// (FileSystem::CheckSafeForRoot).
void CheckProgramDir(const Program& program,
                     const std::source_location& where = std::source_location::current());

// With a drive map, stops with path not found (3) and the reason when the game cannot see the
// module directory, or without one when the system could not tell it. Called where a command
// starts, before it asks or writes anything.
void CheckGameSeesProgramDir(const Program& program,
                             const std::source_location& where = std::source_location::current());

// With a drive map, stops with path not found (3) and the reason, before anything is asked or
// written, when the game could not run the program the entry names: its full DOS name is too
// long for DOS, or a name beside it is the same to DOS. Once the game sees the module directory.
void CheckEntryProgram(const Program& program);

// Stops with file not found (2), the module directory and the reason noted, before anything is
// asked or written, unless the module directory holds BTQ.EXE (its name in any case, as DOS and
// the emulators find a program) as a regular file: Install would name a program that is not
// there, and Configure write settings where the module never reads them. `way_past` ends the
// reason: how to go on all the same, where there is a way. A module directory that is gone, or
// that the system could not tell, stops it with path not found (3).
void CheckModuleDirectory(const Program& program, std::string_view way_past = "");

// Takes a typed name, or one from the command line, as the game directory, in both its forms
// (GameNames::GameDir). What the game cannot see stops the program with path not found (3), the
// path and the reason noted, before anything is written; so do a part of the directory that has
// a name beside it the game cannot tell from it, and a full DOS name of the list longer than DOS
// takes. Once the game sees the module directory.
void TakeGameDir(Program& program, std::string_view typed, EntryForm form = EntryForm::kAsGiven);

// The menu's question for the game directory: shows `prompt_text`, takes the typed line as the
// game directory (TakeGameDir) and finds the list in it (FindModuleList).
void AskGameDir(Program& program, std::string_view prompt_text);

// Finds the list in the game directory, as the emulator finds it (HostFileName).
void FindModuleList(Program& program);

// Called where a command is about to write, once more on the module directory: it may have been
// removed since the command started (the menu took it before the questions); once the system
// cannot tell the current directory, the program stops with path not found (3) rather than name
// files in a directory that is gone. Where the program runs as root it stops with access denied
// when others could swap the directory's files.
void CheckProgramDirStillThere(const Program& program,
                               const std::source_location& where = std::source_location::current());

// The full name of the file `name` in the host directory `host_dir` (GameNames::FindFile); two
// files that the game cannot tell apart stop the program with path not found (3).
std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where = std::source_location::current());

// With a drive map, stops with path not found (3), the module directory and the reason noted,
// when the file `name` in it has a full DOS name longer than DOS takes (DosFileNameProblem): the
// game or the module could not run or open it.
void CheckModuleFileName(const Program& program, std::string_view name,
                         const std::source_location& where = std::source_location::current());

}  // namespace btq
