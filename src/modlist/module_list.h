#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/text_file.h"
#include "modlist/module_entry.h"
#include "program/program.h"

namespace btq {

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

// Whether a line of the list, read from where `list` stands, is this module's entry
// (EntryMatch). Reads lines up to the first match or the end of the data (a Ctrl-Z ends it), and
// at least one.
bool IsInstalled(Program& program, TextFile& list);

}  // namespace btq
