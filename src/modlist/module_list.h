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
// a script does not take it for a missing one. A name that is no regular file, or a link that
// leads nowhere, is no file, as for the menu.
void StopIfThereButNotOpenable(Program& program, const std::string& name);

// Whether a line of the list, read from where `list` stands, equals EntryCommand(). Reads lines
// up to the first match or the end of the data (a Ctrl-Z ends it), and at least one.
bool IsInstalled(Program& program, TextFile& list);

}  // namespace btq
