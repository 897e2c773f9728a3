#pragma once

#include <string_view>

#include "program/program.h"

namespace btq {

// How a Configure ended, when it did not stop the program.
enum class ConfigureOutcome {
  kSaved,
  kNotSaved,
};

// Menu choice 3: asks for the settings (kSettings) in their order, each typed afresh, and on "Y"
// or "y" writes them to the settings file. A number is asked again until it lies in its range
// (the turns from 1 to 32767); a run that is not a number stops the program with error 106 before
// any file is touched. The key of the
// save question is the command's own and is never handed back to the menu.
void ConfigureModule(Program& program);

// Writes `program.Settings` to the settings file (SaveSettings); kSaved, or the program stops.
ConfigureOutcome SaveModuleSettings(Program& program);

// The line that reports the outcome.
std::string_view ConfigureMessage(ConfigureOutcome outcome);

}  // namespace btq
