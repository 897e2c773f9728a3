#include "cli/scripted_commands.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/failure_note.h"
#include "base/stop.h"
#include "base/text.h"
#include "cli/command_line.h"
#include "cli/command_result.h"
#include "cli/exit_status.h"
#include "cli/json_value.h"
#include "files/text_file.h"
#include "modlist/install.h"
#include "modlist/list_check.h"
#include "modlist/module_list.h"
#include "modlist/uninstall.h"
#include "program/settings_table.h"
#include "settings/configure.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

// The report of a configure that found the settings file already as asked.
constexpr char kUnchangedMessage[] = "Configuration file unchanged.";

// The game's list is not there: stops if it is there all the same but cannot be opened, or is no
// regular file; otherwise `report`, with the missing list named, and why it may be missing.
CommandResult ListMissing(const CommandLine& command_line, Program& program,
                          std::string_view report) {
  const std::string& list = program.View.list;
  StopIfThereButNotOpenable(program, list);
  return {.status = ExitStatus::kAnswerIsNo,
          .outcome = "list-missing",
          .report = {std::string(report)},
          .refused_path = list,
          .refused_why = MissingListReason(program.View, command_line.game_dir)};
}

// Lines of the list as `before` and `after` give them: an array of strings.
JsonValue LinesOf(const std::vector<std::string>& lines) {
  JsonValue array = JsonValue::Array();
  for (const std::string& line : lines) array.Append(JsonValue::String(line));
  return array;
}

// The lines of this module's entries that the list held when the command looked, and those it
// holds with the entry added.
JsonValue EntriesHeld(const Program& program) { return LinesOf(program.entry_lines_held); }
JsonValue EntriesWithOneAdded(const Program& program) {
  std::vector<std::string> lines = program.entry_lines_held;
  lines.push_back(EntryCommand(program.View));
  lines.push_back(EntryTitle());
  return LinesOf(lines);
}

// What the command found and what it left, or under --dry-run would leave, for a diff.
void AddBeforeAndAfter(CommandResult& result, JsonValue before, JsonValue after) {
  result.answer.Add("before", std::move(before));
  result.answer.Add("after", std::move(after));
}

CommandResult Install(const CommandLine& command_line, Program& program) {
  const InstallOutcome outcome = InstallEntry(program);
  CommandResult result = {.report = {std::string(InstallMessage(outcome))}};
  switch (outcome) {
    case InstallOutcome::kListMissing:
      return ListMissing(command_line, program, InstallMessage(outcome));
    case InstallOutcome::kEntryTooLong:
      result.status = ExitStatus::kDataError;
      result.outcome = "entry-too-long";
      result.refused_path = program.View.list;
      result.refused_why = "the entry would be longer than " + std::to_string(kMaxTextLength) +
                           " characters, as the module and game directories are too long together";
      return result;
    case InstallOutcome::kOutOfStep:
      result.status = ExitStatus::kDataError;
      result.outcome = "list-out-of-step";
      result.refused_path = program.View.list;
      result.refused_why = program.entry_out_of_step;
      return result;
    case InstallOutcome::kInstalled:
      result.outcome = "installed";
      result.changed = true;
      AddBeforeAndAfter(result, EntriesHeld(program), EntriesWithOneAdded(program));
      return result;
    case InstallOutcome::kAlreadyInstalled:
      result.outcome = "already-installed";
      AddBeforeAndAfter(result, EntriesHeld(program), EntriesHeld(program));
      return result;
  }
  return result;
}

CommandResult Uninstall(const CommandLine& command_line, Program& program) {
  const UninstallOutcome outcome = RemoveEntry(program);
  if (outcome == UninstallOutcome::kListMissing) {
    return ListMissing(command_line, program, UninstallMessage(outcome));
  }
  const bool removed = outcome == UninstallOutcome::kRemoved;
  CommandResult result = {.outcome = removed ? "removed" : "not-installed",
                          .changed = removed,
                          .report = {std::string(UninstallMessage(outcome))}};
  AddBeforeAndAfter(result, EntriesHeld(program), LinesOf({}));
  return result;
}

// Whether the list in the game directory holds the entry; writes nothing. An entry spelt otherwise
// than the command forms it is named on standard error, and is the entry of the answer.
CommandResult Status(const CommandLine& command_line, Program& program) {
  if (!FileExists(program, program.View.list)) {
    return ListMissing(command_line, program, "3rdparty.dat file NOT found in that path.");
  }
  TextFile list(program.files);
  IoCheck(list.OpenRead(program.View.list));
  std::vector<HeldEntry> held;
  IoCheck(ReadHeldEntries(program, list, true, &held));
  IoCheck(list.Close());
  if (held.empty()) {
    return {.status = ExitStatus::kAnswerIsNo,
            .outcome = "not-installed",
            .report = {"Beyond the Quarry is not installed."}};
  }
  CommandResult result = {.outcome = "installed-found",
                          .report = {"Beyond the Quarry is installed."}};
  const HeldEntry& found = held.front();
  if (found.lines.front() != EntryCommand(program.View)) {
    program.notes.push_back(NamedPath(program.View.list) + ": line " + std::to_string(found.line) +
                            ": the entry is spelt " + Quoted(found.lines.front()));
    result.entry_found.assign(found.lines.begin(), found.lines.end());
  }
  return result;
}

// `text` with its control characters spelt out (\r, \n, \t, \x1B), so that bytes of the list in a
// report line neither break it nor reach the terminal.
std::string ControlsSpelt(std::string_view text) {
  std::string spelt;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      spelt.push_back(c);
    } else if (c == '\r') {
      spelt += "\\r";
    } else if (c == '\n') {
      spelt += "\\n";
    } else if (c == '\t') {
      spelt += "\\t";
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      spelt += "\\x";
      spelt.push_back(kHex[byte >> 4]);
      spelt.push_back(kHex[byte & 0xF]);
    }
  }
  return spelt;
}

// Reports, one line each, what the game would read amiss in the list; writes nothing.
CommandResult Check(const CommandLine& command_line, Program& program) {
  if (!FileExists(program, program.View.list)) {
    return ListMissing(command_line, program, "3rdparty.dat file NOT found in that path.");
  }
  CommandResult result = {.outcome = "list-as-read"};
  JsonValue problems = JsonValue::Array();
  for (const ListFinding& finding : CheckList(program)) {
    // What cannot be checked is said, and found amiss it is not.
    if (finding.unchecked) {
      program.notes.push_back(std::string(kModuleListName) + ":" + std::to_string(finding.line) +
                              ": " + ControlsSpelt(finding.what));
      continue;
    }
    result.report.push_back(std::string(kModuleListName) + ":" + std::to_string(finding.line) +
                            ": " + ControlsSpelt(finding.what));
    problems.Append(JsonValue::Object()
                        .Add("line", JsonValue::Number(finding.line))
                        .Add("text", JsonValue::String(finding.what)));
  }
  result.answer.Add("problems", std::move(problems));
  if (!result.report.empty()) {
    result.status = ExitStatus::kAnswerIsNo;
    result.outcome = "list-read-amiss";
  }
  return result;
}

// A text quoted as a POSIX shell reads it back: in single quotes, a quote within as '\''.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

// The settings file as `show` and `configure` need it read: `*settings` from it, or the result
// that ends the command.
std::optional<CommandResult> ReadSettingsFile(Program& program, SettingsRecord* settings,
                                              std::string_view missing_outcome) {
  std::string problem;
  switch (LoadSettings(program, settings, &problem)) {
    case SettingsFileState::kRead:
      return std::nullopt;
    case SettingsFileState::kMissing:
      return CommandResult{.status = ExitStatus::kAnswerIsNo,
                           .outcome = missing_outcome,
                           .refused_path = SettingsPath(program),
                           .refused_why = "no such file"};
    case SettingsFileState::kNotAsWritten:
      break;
  }
  // Not what Configure writes, named with what is wrong.
  return CommandResult{.status = ExitStatus::kDataError,
                       .outcome = "settings-not-as-written",
                       .refused_path = SettingsPath(program),
                       .refused_why = problem};
}

// The settings with their texts in the terminal's encoding, from the page they are kept in.
SettingsRecord AsShown(const Program& program, SettingsRecord settings) {
  if (program.TextCodePage == nullptr) return settings;
  for (const Setting& setting : kSettings) {
    if (setting.IsText()) {
      settings.*setting.text = DosToUtf8(*program.TextCodePage, settings.*setting.text);
    }
  }
  return settings;
}

// The settings as JSON: a member for each under its JSON key.
JsonValue SettingsObject(const SettingsRecord& settings) {
  JsonValue object = JsonValue::Object();
  for (const Setting& setting : kSettings) {
    object.Add(std::string(setting.json_key), setting.IsText()
                                                  ? JsonValue::String(settings.*setting.text)
                                                  : JsonValue::Number(settings.*setting.number));
  }
  return object;
}

// The answer of show and configure: the settings.
JsonValue SettingsAnswer(const SettingsRecord& settings) {
  JsonValue answer = JsonValue::Object();
  answer.Add("settings", SettingsObject(settings));
  return answer;
}

// The settings as the options of configure, one to a line, quoted for a shell.
CommandResult Show(const CommandLine&, Program& program) {
  // A settings file the module could not open is no answer, whatever it holds.
  CheckSettingsFileName(program);
  SettingsRecord settings;
  if (std::optional<CommandResult> ended =
          ReadSettingsFile(program, &settings, "settings-missing")) {
    return *ended;
  }
  settings = AsShown(program, settings);
  CommandResult result = {.outcome = "shown", .answer = SettingsAnswer(settings)};
  for (const Setting& setting : kSettings) {
    const std::string value = SettingValue(setting, settings);
    result.report.push_back(std::string(setting.option) + " " +
                            (setting.IsText() ? ShellQuoted(value) : value));
  }
  return result;
}

// The options configure was not given, as a usage error names them.
std::string MissingOptions(const GivenSettings& given) {
  std::string missing;
  for (std::size_t index = 0; index < kSettingCount; ++index) {
    if (given.of[index]) continue;
    if (!missing.empty()) missing += ", ";
    missing += Quoted(kSettings[index].option);
  }
  return missing;
}

// Saves the settings given, the others kept from the settings file; a file that already holds
// them is left alone. A dry run stops short of the save.
CommandResult Configure(const CommandLine& command_line, Program& program) {
  const GivenSettings& given = command_line.given;
  // Before the settings file is read: whatever it holds, the module could not open it.
  CheckSettingsFileName(program);
  SettingsRecord settings;
  // The settings as the file holds them; none where there is no file, or one that all the
  // options given replace whatever it holds.
  JsonValue before = JsonValue::Null();
  if (!given.All()) {
    if (std::optional<CommandResult> ended = ReadSettingsFile(program, &settings, "")) {
      if (ended->status != ExitStatus::kAnswerIsNo) return *ended;
      return {.status = ExitStatus::kUsage,
              .usage_problem = "without a settings file configure needs all " +
                               CountInWords(kSettingCount) + " options; " + MissingOptions(given) +
                               " not given"};
    }
    before = SettingsObject(AsShown(program, settings));
  } else {
    SettingsRecord held;
    std::string problem;
    if (LoadSettings(program, &held, &problem) == SettingsFileState::kRead) {
      before = SettingsObject(AsShown(program, held));
    }
  }
  for (std::size_t index = 0; index < kSettingCount; ++index) {
    if (given.of[index]) CopySetting(kSettings[index], command_line.settings, settings);
  }
  program.Settings = settings;
  CommandResult result = {.answer = SettingsAnswer(AsShown(program, settings))};
  AddBeforeAndAfter(result, std::move(before), SettingsObject(AsShown(program, settings)));
  if (SettingsFileHolds(program, settings)) {
    result.outcome = "unchanged";
    result.report = {kUnchangedMessage};
    return result;
  }
  // A dry run makes the save's checks and stops short of the save.
  const ConfigureOutcome outcome = SaveModuleSettings(program);
  result.outcome = "saved";
  result.changed = true;
  result.report = {std::string(ConfigureMessage(outcome))};
  return result;
}

// The commands, in the order of the help.
constexpr ScriptedCommand kScriptedCommands[] = {
    {"install", Request::kInstall,
     kTakesGameDir | kTakesForce | kTakesWait | kTakesDryRun | kTakesJson | kTakesInPlace,
     "add the module's entry to GAME_DIR's list 3rdparty.dat", true, Install},
    {"uninstall", Request::kUninstall,
     kTakesGameDir | kTakesForce | kTakesWait | kTakesDryRun | kTakesJson | kTakesInPlace,
     "remove the entry from that list again", true, Uninstall},
    {"status", Request::kStatus, kTakesGameDir | kTakesJson,
     "tell whether the entry is in that list", false, Status},
    {"check", Request::kCheck, kTakesGameDir | kTakesJson,
     "report what the game would read amiss in that list,\none line each; writes nothing", false,
     Check},
    {"show", Request::kShow, kTakesJson,
     "print the settings in BTQ.CFG as configure's options,\nquoted for a POSIX shell (also on "
     "Windows)",
     false, Show},
    {"configure", Request::kConfigure, kTakesForce | kTakesDryRun | kTakesJson | kTakesSettings,
     "write the settings given to BTQ.CFG in the module\ndirectory, the others kept from the "
     "BTQ.CFG there",
     true, Configure},
};

}  // namespace

std::span<const ScriptedCommand> ScriptedCommands() { return kScriptedCommands; }

const ScriptedCommand* FindCommand(Request request) {
  for (const ScriptedCommand& command : ScriptedCommands()) {
    if (command.request == request) return &command;
  }
  return nullptr;
}

}  // namespace btq
