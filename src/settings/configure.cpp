#include "settings/configure.h"

#include <cstdint>

#include "base/stop.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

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
  const ConfigureOutcome outcome =
      key == 'Y' || key == 'y' ? SaveModuleSettings(program) : ConfigureOutcome::kNotSaved;
  console.Say("");
  console.Say(ConfigureMessage(outcome));
}

ConfigureOutcome SaveModuleSettings(Program& program) {
  SaveSettings(program);
  return ConfigureOutcome::kSaved;
}

std::string_view ConfigureMessage(ConfigureOutcome outcome) {
  return outcome == ConfigureOutcome::kSaved ? "Configuration file saved." : "File NOT saved.";
}

}  // namespace btq
