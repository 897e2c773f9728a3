#pragma once

#include <string>
#include <string_view>

#include "base/text.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "program/program.h"

namespace btq {

// The host game's list of installed add-on modules, a text file in the game's directory, and
// this module's two-line entry in it.
inline constexpr char kModuleListName[] = "3rdparty.dat";
// The add-on module's own program, in the program directory, which the entry names.
inline constexpr char kModuleProgramName[] = "BTQ.EXE";

// The full name of the list file: the game directory and kModuleListName, not cut.
std::string ModuleListPath(const Program& program);

// Shows `prompt_text` and takes the typed line as the game directory (GameDirFrom).
void AskGameDir(Program& program, std::string_view prompt_text);
// The game directory for a typed name: with the directory separator added unless it ends with
// one (an empty name is the root), cut to 255 characters.
Text GameDirFrom(std::string_view typed);
// How a game directory is written into the entry.
enum class GameDirForm {
  kAsTyped,      // the menu: as typed, with its final separator
  kOneSpelling,  // the command line: one form for every way of naming the directory
};

// Takes a typed name, or one from the command line, as the game directory: without a drive map
// GameDirFrom, or in one spelling DirectorySpelling from the program directory. With one, a DOS
// path ("D:\VORN", "\VORN" on the program directory's drive) is kept as typed with a backslash
// added unless it ends with one, or in one spelling from the root of its drive without "." or
// "..", in upper case; it is looked up on the host as the emulator does. A host path becomes the
// DOS form of its directory (DosFormOf), a relative one taken from the program directory. What
// the game cannot see stops the program with path not found (3), the path and the reason noted,
// before anything is written; so do a part of either directory and a BTQ.EXE in the program
// directory that have a name beside them the game cannot tell from theirs.
void TakeGameDir(Program& program, std::string_view typed,
                 GameDirForm form = GameDirForm::kAsTyped);

// With a drive map, stops with path not found (3) and the reason, before anything is asked or
// written, when the game could not run the program the entry names: the game cannot see the
// program directory (CheckGameSeesProgramDir), the program's full DOS name is too long for DOS,
// or a name beside it is the same to DOS. Called where Install and Uninstall start, and by
// TakeGameDir.
void CheckEntryProgram(const Program& program);

// The entry's first line: the module's program in the program directory, " * ", and the game
// directory, cut to 255 characters.
Text EntryCommand(const Program& program);
// Whether the entry's first line fits in 255 characters uncut; a cut one would name a directory
// that is not there.
bool EntryFits(const Program& program);
// The entry's second line, the module's title as the game lists it.
Text EntryTitle();

// Whether the file can be opened for reading; a failed open is not reported.
bool FileExists(Program& program, const std::string& name);

// For a run from the command line, where FileExists found no file: stops with access denied if
// the file is there all the same, a regular file that cannot be opened (the user may not read
// it, or another program holds it open without sharing), or one that cannot be told from none
// (the user may not look into its directory), the failure noted with its file and cause, so that
// a script does not take it for a missing one. A name taken by what is no regular file (a
// directory, a pipe, a device) stops so too, noted as "not a regular file"; a link that leads
// nowhere is no file, as for the menu.
void StopIfThereButNotOpenable(Program& program, const std::string& name);

// Whether a line of the list, read from where `list` stands, equals EntryCommand(). Reads lines
// up to the first match or the end of the data (a Ctrl-Z ends it), and at least one.
bool IsInstalled(Program& program, TextFile& list);

}  // namespace btq
