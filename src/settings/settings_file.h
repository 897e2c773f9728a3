#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "program/program.h"

namespace btq {

// The add-on module's settings file, in the program directory.
inline constexpr std::string_view kSettingsFileName = "BTQ.CFG";

// Gives the name of a temporary file to try, one per call; a fresh, unguessable one each time.
using TempNameSource = std::function<std::string()>;

// A random name for a temporary settings file, such as "BTQ.CFG.3f09a1c47be2d865.tmp".
std::string RandomTempName();

// Writes `program.Settings` to ProgramDir + "BTQ.CFG" as five lines, each ending with CR LF:
// BbsName, PawnShopOwner, MaxTurns in decimal, "0", GhettoName.
//
// The lines go to a temporary file beside the settings file, created exclusively under a random
// name (another name is tried when one is taken), given the permission bits of the file it
// replaces, synced and renamed over "BTQ.CFG" in one step. Any failure removes the temporary file
// and stops the program with its error number, leaving an earlier "BTQ.CFG" as it was. An
// earlier "BTQ.CFG" that is read-only, or is no regular file, is not replaced: the program stops
// with error 5 at once.
//
// A "BTQ.CFG" that is a symbolic link (or a chain of them) has the file it finally leads to
// replaced, through a temporary file beside that file, and stays a link; a link that leads
// nowhere, or a chain that loops, stops the program with error 5 and nothing is created.
void SaveSettings(Program& program);
// The same, taking the temporary file's names from `temp_names`.
void SaveSettings(Program& program, const TempNameSource& temp_names);

}  // namespace btq
