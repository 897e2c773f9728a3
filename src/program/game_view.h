#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "base/text.h"
#include "emulator/drive_map.h"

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
  // The host's full name of the module's program in it (CheckEntryProgram).
  std::string module_program;
  // The game's directory, as the entry names it and on the host (TakeGameDir), and the host's
  // full name of the list in it (FindModuleList).
  std::string GameDir;
  std::string game_dir;
  std::string list;
  // The host's full name of the module's settings file, found where a command first needs it.
  std::string settings_file;
  // The emulator's drives, set once for the run; empty where the game runs on the host.
  DriveMap map;
};

// The view of a game on the host from the module directory `dir` (ending with the separator):
// both its forms are `dir`.
GameView OnTheHost(const std::string& dir);

// How a directory is written into the entry.
enum class EntryForm {
  kAsGiven,      // the menu: as typed, or as the system tells the current directory
  kOneSpelling,  // the command line: one form for every way of naming the directory
};

// Takes the module directory afresh from the current directory, with the separator added, and
// forgets the rest but the map: set by the menu at every pass and by a run from the command line
// once. With a drive map it is the directory as the game sees it, or empty with the reason
// (SeenDosForm); without one, in its one spelling DirectorySpelling for kOneSpelling.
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
void CheckEntryProgram(Program& program);

// The game directory for a typed name: with the directory separator added unless it ends with
// one (an empty name is the root), cut to 255 characters.
Text GameDirFrom(std::string_view typed);

// Takes a typed name, or one from the command line, as the game directory: without a drive map
// GameDirFrom, or in one spelling DirectorySpelling from the module directory. With one, a DOS
// path ("D:\VORN", "\VORN" on the module directory's drive) is kept as typed with a backslash
// added unless it ends with one, or in one spelling from the root of its drive without "." or
// "..", in upper case; it is looked up on the host as the emulator does. A host path becomes the
// DOS form of its directory (DosFormOf), a relative one taken from the module directory. What
// the game cannot see stops the program with path not found (3), the path and the reason noted,
// before anything is written; so do a part of the directory that has a name beside it the game
// cannot tell from it, and a full DOS name of the list longer than DOS takes. Once the game sees
// the module directory.
void TakeGameDir(Program& program, std::string_view typed, EntryForm form = EntryForm::kAsGiven);

// Finds the list in the game directory, as the emulator finds it (HostFileName).
void FindModuleList(Program& program);

// Called where a command is about to write, once more on the module directory: it may have been
// removed since the command started (the menu took it before the questions); once the system
// cannot tell the current directory, the program stops with path not found (3) rather than name
// files in a directory that is gone. Where the program runs as root it stops with access denied
// when others could swap the directory's files.
void CheckProgramDirStillThere(const Program& program,
                               const std::source_location& where = std::source_location::current());

// The full name of the file `name` in the host directory `host_dir`. With a drive map an existing
// file is found as the emulator finds it, whatever the case of its name; two files that the game
// cannot tell apart stop the program with path not found (3).
std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where = std::source_location::current());

// With a drive map, stops with path not found (3), `path` and the reason noted, when the file
// `name` in the directory `dos_dir` as the game names it has a full name longer than DOS takes
// (DosFileNameProblem): the game could not run or open it.
void CheckDosFileName(const Program& program, std::string_view path, std::string_view dos_dir,
                      std::string_view name,
                      const std::source_location& where = std::source_location::current());

}  // namespace btq
