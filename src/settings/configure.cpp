#include "settings/configure.h"

#include <cstdint>
#include <limits>

#include "base/stop.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

// The turns are stored in 16 bits; a value that does not fit is asked for again rather than cut
// to its low 16 bits, which would silently store another number.
constexpr std::int32_t kFewestTurns = 1;
constexpr std::int32_t kMostTurns = std::numeric_limits<std::int16_t>::max();

std::int16_t AskMaxTurns(Console& console) {
  for (;;) {
    console.Prompt("Max turns in game? -> ");
    std::int32_t turns = 0;
    IoCheck(console.AskNumber(&turns));
    // The line end that finished the number put the cursor on the next line for the next prompt.
    if (turns >= kFewestTurns && turns <= kMostTurns) return static_cast<std::int16_t>(turns);
  }
}

}  // namespace

void ConfigureModule(Program& program) {
  Console& console = program.console;
  SettingsRecord& settings = program.Settings;

  console.Say("");
  console.Prompt("Name of BBS? -> ");
  settings.BbsName = console.AskLine();
  console.Prompt("Pawn Shop Owner's name? -> ");
  settings.PawnShopOwner = console.AskLine();
  settings.MaxTurns = AskMaxTurns(console);
  console.Prompt("Name the Ghetto -> ");
  settings.GhettoName = console.AskLine();

  console.Prompt("Save this? (y/N) -> ");
  const std::uint8_t key = console.AskKey();
  console.Say("");
  if (key == 'Y' || key == 'y') {
    SaveSettings(program);
    console.Say("");
    console.Say("Configuration file saved.");
  } else {
    console.Say("");
    console.Say("File NOT saved.");
  }
}

}  // namespace btq
