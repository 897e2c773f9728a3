#include "settings/configure.h"

#include <cstdint>

#include "base/stop.h"
#include "program/settings_table.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

void AskSetting(Console& console, const Setting& setting, SettingsRecord& settings,
                const DosCodePage* page) {
  if (setting.IsText()) {
    console.Prompt(setting.prompt);
    settings.*setting.text = console.AskLine(page);
    return;
  }
  for (;;) {
    console.Prompt(setting.prompt);
    std::int32_t value = 0;
    // Input that is no number stops the program here; only a number out of range, such as 0 or
    // 40000 for the turns, goes round the loop to a new prompt.
    IoCheck(console.AskNumber(&value));
    // The line end that finished the number put the cursor on the next line for the next prompt.
    if (InRange(setting, value)) return SetNumber(setting, value, settings);
  }
}

}  // namespace

void ConfigureModule(Program& program) {
  Console& console = program.console;
  SettingsRecord& settings = program.Settings;
  // Before the questions, what the module could not read: settings outside its directory, under
  // a name too long for DOS, or beside a name DOS cannot tell from it.
  CheckGameSeesProgramDir(program);
  CheckModuleDirectory(program);
  CheckSettingsFileName(program);
  SettingsPath(program);

  console.Say("");
  for (const Setting& setting : kSettings) {
    AskSetting(console, setting, settings, program.TextCodePage);
  }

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
