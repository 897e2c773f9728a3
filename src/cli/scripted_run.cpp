#include "cli/scripted_run.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure_note.h"
#include "base/stop.h"
#include "cli/version.h"
#include "files/path.h"
#include "files/text_file.h"
#include "modlist/install.h"
#include "modlist/module_list.h"
#include "modlist/uninstall.h"
#include "program/settings_table.h"
#include "settings/configure.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

// The help, in three parts around the commands and the options, which come from their tables.
constexpr std::string_view kHelpUsageStart[] = {
    "Usage: btqcfg",
    "       btqcfg -C DIR",
};
constexpr std::string_view kHelpCommandsStart[] = {
    "       btqcfg -h | --help | --version",
    "Each form but the last may begin with --drive D:=FOLDER, once for each drive.",
    "",
    "Sets up the add-on module Beyond the Quarry for the game VORN. Without a",
    "command it shows the interactive menu, in DIR with -C. The commands do",
    "what the menu's commands do, without asking:",
};
constexpr std::string_view kHelpOptionsStart[] = {
    "GAME_DIR is named in one form: absolute (a relative one is taken from the",
    "module directory), without . or .. parts or doubled separators. install,",
    "uninstall and configure refuse a module directory without BTQ.EXE.",
    "",
    "Options:",
};
constexpr std::string_view kHelpEnd[] = {
    "A TEXT holds at most 126 bytes and no control characters.",
    "",
    "Under a DOS emulator (DOSEMU2's lredir, DOSBox's mount) give its drives with",
    "--drive, or once in BTQCFG_DRIVES=\"D:=/srv/bbs;E:=/srv/games\" (the option",
    "wins). The entry then names the directories as the game sees them, as in",
    "D:\\BTQ\\BTQ.EXE * D:\\VORN\\. GAME_DIR may be such a DOS path or a host one; its",
    "one form is the DOS one, in upper case. A directory the game cannot see",
    "stops the command with runtime error 3.",
    "",
    "Exit status: 0 when the list or the settings are as asked (also when the",
    "module was already installed, or was not; for status, when it is there),",
    "1 when the game's list is not there, status finds no entry or show no",
    "BTQ.CFG, 2 when the module directory holds no BTQ.EXE, 64 for bad usage,",
    "65 for a BTQ.CFG that is not what configure writes or an entry longer than",
    "255 characters, 255 when broken off, and otherwise the number of the runtime",
    "error shown. Errors go to standard error, after a line that names the file",
    "and the cause. See btqcfg(1).",
};

// The help's lines are kept within 79 columns.
constexpr std::size_t kHelpWidth = 79;
// Where the synopsis of a command goes on when it takes more than a line.
constexpr std::size_t kSynopsisIndent = 17;
// Where the words of a command and of an option begin.
constexpr std::size_t kCommandHelpColumn = 23;
constexpr std::size_t kOptionHelpColumn = 28;

// In the GNU form: the name and version, then the copyright and the licence.
constexpr std::string_view kVersionNotice[] = {
    "Copyright (C) 2026 the btqcfg authors",
    "License MIT: <https://opensource.org/licenses/MIT>.",
    "There is NO WARRANTY, to the extent permitted by law.",
};

void PrintLines(std::span<const std::string_view> lines, LineOutput& output) {
  for (std::string_view line : lines) output.Out(line);
}

// `label` at the start of the line and `help` from `column` on, each further line of the help
// ("\n" between them) from that column too.
void PrintLabelled(std::string_view label, std::string_view help, std::size_t column,
                   LineOutput& output) {
  std::string line = "  " + std::string(label);
  line.resize(std::max(column, line.size() + 2), ' ');
  for (;;) {
    const std::size_t end = help.find('\n');
    line.append(help.substr(0, end));
    output.Out(line);
    if (end == std::string_view::npos) return;
    help.remove_prefix(end + 1);
    line.assign(column, ' ');
  }
}

// "btqcfg [-C DIR]" and the command's synopsis, broken before a piece that would pass the width.
void PrintSynopsis(const ScriptedCommand& command, LineOutput& output) {
  std::string line = "       btqcfg [-C DIR]";
  for (const std::string& piece : CommandSynopsis(command)) {
    if (line.size() + 1 + piece.size() > kHelpWidth) {
      output.Out(line);
      line.assign(kSynopsisIndent, ' ');
      line += piece;
    } else {
      line += " " + piece;
    }
  }
  output.Out(line);
}

void PrintHelp(LineOutput& output) {
  PrintLines(kHelpUsageStart, output);
  for (const ScriptedCommand& command : ScriptedCommands()) PrintSynopsis(command, output);
  PrintLines(kHelpCommandsStart, output);
  for (const ScriptedCommand& command : ScriptedCommands()) {
    std::string label(command.name);
    if (command.takes & kTakesGameDir) label += " GAME_DIR";
    PrintLabelled(label, command.help, kCommandHelpColumn, output);
  }
  PrintLines(kHelpOptionsStart, output);
  for (const OptionHelp& option : OptionHelps()) {
    PrintLabelled(option.label, option.help, kOptionHelpColumn, output);
  }
  PrintLines(kHelpEnd, output);
}

void PrintVersion(LineOutput& output) {
  output.Out(std::string("btqcfg ") + kProgramVersion);
  for (std::string_view line : kVersionNotice) output.Out(line);
}

int ReportUsageError(const std::string& problem, LineOutput& output) {
  output.Err("btqcfg: " + problem);
  output.Err("Try 'btqcfg --help' for more information.");
  return kUsageStatus;
}

int Install(const CommandLine&, Program& program, LineOutput& output) {
  const InstallOutcome outcome = InstallEntry(program);
  if (outcome == InstallOutcome::kListMissing) {
    StopIfThereButNotOpenable(program, ModuleListPath(program));
  }
  output.Out(InstallMessage(outcome));
  if (outcome == InstallOutcome::kEntryTooLong) return kDataErrorStatus;
  return outcome == InstallOutcome::kListMissing ? kListMissingStatus : 0;
}

int Uninstall(const CommandLine&, Program& program, LineOutput& output) {
  const UninstallOutcome outcome = RemoveEntry(program);
  if (outcome == UninstallOutcome::kListMissing) {
    StopIfThereButNotOpenable(program, ModuleListPath(program));
  }
  output.Out(UninstallMessage(outcome));
  return outcome == UninstallOutcome::kListMissing ? kListMissingStatus : 0;
}

// Whether `name` is the module's program, whatever the case of its letters, as DOS and the
// emulators find a program.
bool IsModuleProgram(std::string_view name) {
  const std::string_view wanted = kModuleProgramName;
  return name.size() == wanted.size() &&
         std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

// Stops with file not found unless the program directory holds the module's program: a command
// run from another directory would name a program that is not there, or write the settings
// where the module never reads them.
void CheckModuleDirectory(Program& program) {
  std::vector<std::string> names;
  IoCheck(program.files.ListDirectory(HostProgramDir(program), &names));
  if (std::any_of(names.begin(), names.end(), IsModuleProgram)) return;
  StopWithRuntimeError(NoteFailure(
      kFileNotFound, HostProgramDir(program),
      "no BTQ.EXE here, so this is not the module's directory (--force goes on all the same)"));
}

// Whether the list in the game directory holds the entry; writes nothing.
int Status(const CommandLine&, Program& program, LineOutput& output) {
  if (!FileExists(program, ModuleListPath(program))) {
    StopIfThereButNotOpenable(program, ModuleListPath(program));
    output.Out("3rdparty.dat file NOT found in that path.");
    return kNotInstalledStatus;
  }
  TextFile list(program.files);
  IoCheck(list.OpenRead(ModuleListPath(program)));
  const bool installed = IsInstalled(program, list);
  IoCheck(list.Close());
  if (!installed) {
    output.Out("Beyond the Quarry is not installed.");
    return kNotInstalledStatus;
  }
  output.Out("Beyond the Quarry is installed.");
  return 0;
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

// A settings file that is not what Configure writes, named with what is wrong.
int ReportDataError(const Program& program, const std::string& problem, LineOutput& output) {
  output.Err("btqcfg: " + SettingsPath(program) + ": " + problem);
  return kDataErrorStatus;
}

// The settings as the options of configure, one to a line, quoted for a shell.
int Show(const CommandLine&, Program& program, LineOutput& output) {
  SettingsRecord settings;
  std::string problem;
  switch (LoadSettings(program, &settings, &problem)) {
    case SettingsFileState::kRead:
      break;
    case SettingsFileState::kMissing:
      output.Err("btqcfg: " + SettingsPath(program) + ": no such file");
      return kNoSettingsStatus;
    case SettingsFileState::kNotAsWritten:
      return ReportDataError(program, problem, output);
  }
  for (const Setting& setting : kSettings) {
    const std::string value = SettingValue(setting, settings);
    output.Out(std::string(setting.option) + " " + (setting.IsText() ? ShellQuoted(value) : value));
  }
  return 0;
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
// them is left alone.
int Configure(const CommandLine& command_line, Program& program, LineOutput& output) {
  const GivenSettings& given = command_line.given;
  const SettingsRecord& typed = command_line.settings;
  SettingsRecord settings;
  if (!given.All()) {
    std::string problem;
    switch (LoadSettings(program, &settings, &problem)) {
      case SettingsFileState::kRead:
        break;
      case SettingsFileState::kMissing:
        return ReportUsageError("without a settings file configure needs all " +
                                    CountInWords(kSettingCount) + " options; " +
                                    MissingOptions(given) + " not given",
                                output);
      case SettingsFileState::kNotAsWritten:
        return ReportDataError(program, problem, output);
    }
  }
  for (std::size_t index = 0; index < kSettingCount; ++index) {
    if (given.of[index]) CopySetting(kSettings[index], typed, settings);
  }
  program.Settings = settings;
  if (SettingsFileHolds(program, settings)) {
    output.Out(kUnchangedMessage);
    return 0;
  }
  output.Out(ConfigureMessage(SaveModuleSettings(program)));
  return 0;
}

// The commands, in the order of the help.
constexpr ScriptedCommand kScriptedCommands[] = {
    {"install", Request::kInstall, kTakesGameDir | kTakesForce | kTakesWait,
     "add the module's entry to GAME_DIR's list 3rdparty.dat", true, Install},
    {"uninstall", Request::kUninstall, kTakesGameDir | kTakesForce | kTakesWait,
     "remove the entry from that list again", true, Uninstall},
    {"status", Request::kStatus, kTakesGameDir, "tell whether the entry is in that list", false,
     Status},
    {"show", Request::kShow, 0, "print the settings in BTQ.CFG as configure's options", false,
     Show},
    {"configure", Request::kConfigure, kTakesForce | kTakesSettings,
     "write the settings given to BTQ.CFG in the module\ndirectory, the others kept from the "
     "BTQ.CFG there",
     true, Configure},
};

}  // namespace

std::span<const ScriptedCommand> ScriptedCommands() { return kScriptedCommands; }

int RunScripted(const CommandLine& command_line, Program& program, LineOutput& output) {
  // What is no command is answered without the module directory.
  const ScriptedCommand* command = FindCommand(command_line.request);
  if (command_line.request == Request::kHelp) {
    PrintHelp(output);
    return 0;
  }
  if (command_line.request == Request::kVersion) {
    PrintVersion(output);
    return 0;
  }
  if (command_line.request == Request::kUsageError) {
    return ReportUsageError(command_line.problem, output);
  }
  if (!command) return ReportUsageError("the menu is started without arguments", output);
  if (!command_line.module_dir.empty()) IoCheck(program.files.ChangeDir(command_line.module_dir));
  program.Emulator.map = command_line.drives;
  // As the menu takes it; a command stops with path not found if the system cannot tell it, or
  // if the game cannot see it.
  TakeProgramDir(program);
  CheckProgramDir(program);
  if (program.Emulator.map.empty()) {
    // Spelt as a game directory is, so that an entry made from one spelling of the module
    // directory is found from another. With a drive map it is the one the game sees.
    program.ProgramDir = DirectorySpelling(program.ProgramDir, program.ProgramDir);
    if (program.ProgramDir.empty()) StopWithRuntimeError(kPathNotFound);
  }
  if (command->writes && !command_line.force) CheckModuleDirectory(program);
  if (!command_line.game_dir.empty()) {
    TakeGameDir(program, command_line.game_dir, GameDirForm::kOneSpelling);
  }
  return command->run(command_line, program, output);
}

}  // namespace btq
