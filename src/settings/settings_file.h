#pragma once

#include <string>
#include <string_view>

#include "files/own_copy.h"
#include "program/program.h"

namespace btq {

// The add-on module's settings file, in the module's directory.
inline constexpr std::string_view kSettingsFileName = "BTQ.CFG";

// Writes `program.Settings` to BTQ.CFG in the module's directory (SettingsPath) as five lines, each
// ending with CR LF: BbsName, PawnShopOwner, MaxTurns in decimal, "0", GhettoName.
//
// The lines go to a temporary file beside the settings file, the run's own copy (OwnCopy: a
// random name of the pattern BTQ?????.TMP, created exclusively and locked, for its owner only when
// it replaces a file, and held so until it has landed, so that another run never takes it for a
// leftover), given the owner, group and permission bits of the file it replaces, synced and
// renamed over "BTQ.CFG" in one step (RenameOver, which also stops with access denied when another
// file took the name right after). Any failure before the rename removes the temporary file
// and stops the program with its error number, leaving an earlier "BTQ.CFG" as it was. An
// earlier "BTQ.CFG" that is read-only, marked immutable or append-only, or is no regular file, is
// not replaced: the program stops with error 5 at once. So does a directory that would refuse the
// temporary file (CheckMayReplaceIn), with the error the system gives for it, before it is made.
//
// A "BTQ.CFG" that is a symbolic link (or a chain of them) has the file it finally leads to
// replaced, through a temporary file beside that file, and stays a link; a link that leads
// nowhere, or a chain that loops, stops the program with error 5 and nothing is created.
//
// In a dry run (`program.dry_run`) it stops after the checks, the directory's included, before
// the temporary file, and writes nothing.
void SaveSettings(Program& program);
// The same, taking the temporary file's names from `temp_names`.
void SaveSettings(Program& program, const CopyNameSource& temp_names);

// The full name of the settings file: the module directory and "BTQ.CFG", found as the emulator
// finds it (HostFileName) the first time a command asks, and the same for the rest of it.
const std::string& SettingsPath(Program& program);
// With a drive map, stops with path not found (3) when the settings file's full DOS name is
// longer than DOS takes, so that the module could not open it (CheckModuleFileName).
void CheckSettingsFileName(const Program& program);

// The bytes SaveSettings writes for `settings`.
std::string SettingsFileBytes(const SettingsRecord& settings);

// Whether the settings file holds exactly SettingsFileBytes(settings); false when there is none.
// A failure to read it stops the program.
bool SettingsFileHolds(Program& program, const SettingsRecord& settings);

// How LoadSettings found the settings file.
enum class SettingsFileState {
  kRead,
  kMissing,
  kNotAsWritten,  // not what SaveSettings writes from typed answers
};

// Reads the settings file by the text-file line rules into `*settings`. It must be what
// SaveSettings writes from answers typed at the prompts: five lines (a Ctrl-Z ends the data, and
// the last line may lack its line end), the texts at most 126 bytes each and without control
// characters, the turns in decimal from 1 to 32767 without leading zeros or spaces, and "0" in the
// fourth line; otherwise kNotAsWritten, with `*problem` naming what is wrong. kMissing when there
// is no settings file; any other failure stops the program.
SettingsFileState LoadSettings(Program& program, SettingsRecord* settings, std::string* problem);

}  // namespace btq
