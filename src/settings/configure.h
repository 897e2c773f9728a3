#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "program/program.h"

namespace btq {

// The range of the maximum number of turns. They are stored in 16 bits; a value that does not fit
// is asked for again rather than cut to its low 16 bits, which would silently store another
// number.
inline constexpr std::int32_t kFewestTurns = 1;
inline constexpr std::int32_t kMostTurns = std::numeric_limits<std::int16_t>::max();

// How a Configure ended, when it did not stop the program.
enum class ConfigureOutcome {
  kSaved,
  kNotSaved,
};

// Menu choice 3: asks for the four settings, each typed afresh, and on "Y" or "y" writes them to
// the settings file. The number of turns is asked again until it lies from 1 to 32767; a run that
// is not a number stops the program with error 106 before any file is touched. The key of the
// save question is the command's own and is never handed back to the menu.
void ConfigureModule(Program& program);

// Writes `program.Settings` to the settings file (SaveSettings); kSaved, or the program stops.
ConfigureOutcome SaveModuleSettings(Program& program);

// The line that reports the outcome.
std::string_view ConfigureMessage(ConfigureOutcome outcome);

}  // namespace btq
