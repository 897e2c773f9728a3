#include "cli/scripted_run.h"

#include <algorithm>
#include <cctype>
#include <optional>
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
#include "settings/configure.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

constexpr std::string_view kHelp[] = {
    "Usage: btqcfg",
    "       btqcfg -C DIR",
    "       btqcfg [-C DIR] install [--force] [--wait[=SECONDS]] GAME_DIR",
    "       btqcfg [-C DIR] uninstall [--force] [--wait[=SECONDS]] GAME_DIR",
    "       btqcfg [-C DIR] status GAME_DIR",
    "       btqcfg [-C DIR] show",
    "       btqcfg [-C DIR] configure [--force] [--bbs-name TEXT]",
    "                 [--pawn-shop-owner TEXT] [--max-turns N] [--ghetto-name TEXT]",
    "       btqcfg -h | --help | --version",
    "Each form but the last may begin with --drive D:=FOLDER, once for each drive.",
    "",
    "Sets up the add-on module Beyond the Quarry for the game VORN. Without a",
    "command it shows the interactive menu, in DIR with -C. The commands do",
    "what the menu's commands do, without asking:",
    "  install GAME_DIR     add the module's entry to GAME_DIR's list 3rdparty.dat",
    "  uninstall GAME_DIR   remove the entry from that list again",
    "  status GAME_DIR      tell whether the entry is in that list",
    "  show                 print the settings in BTQ.CFG as configure's options",
    "  configure            write the settings given to BTQ.CFG in the module",
    "                       directory, the others kept from the BTQ.CFG there",
    "GAME_DIR is named in one form: absolute (a relative one is taken from the",
    "module directory), without . or .. parts or doubled separators. install,",
    "uninstall and configure refuse a module directory without BTQ.EXE.",
    "",
    "Options:",
    "  -C DIR, --module-dir DIR  act as if run from DIR, the module directory",
    "  --drive D:=FOLDER         the game runs under a DOS emulator that shows",
    "                            FOLDER as drive D: (see below)",
    "  --force                   go on without BTQ.EXE in the module directory",
    "  --wait[=SECONDS]          wait up to SECONDS (10) for a list or copy that",
    "                            another run holds",
    "  --bbs-name TEXT           the name of the BBS",
    "  --pawn-shop-owner TEXT    the pawn shop owner's name",
    "  --max-turns N             the maximum number of turns, 1 to 32767",
    "  --ghetto-name TEXT        the name of the ghetto",
    "  -h, --help                show this help and exit",
    "  --version                 show the version and exit",
    "  --                        end the options; a GAME_DIR may then begin with -",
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

// In the GNU form: the name and version, then the copyright and the licence.
constexpr std::string_view kVersionNotice[] = {
    "Copyright (C) 2026 the btqcfg authors",
    "License MIT: <https://opensource.org/licenses/MIT>.",
    "There is NO WARRANTY, to the extent permitted by law.",
};

void PrintHelp(LineOutput& output) {
  for (std::string_view line : kHelp) output.Out(line);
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

int Install(Program& program, LineOutput& output) {
  const InstallOutcome outcome = InstallEntry(program);
  if (outcome == InstallOutcome::kListMissing) {
    StopIfThereButNotOpenable(program, ModuleListPath(program));
  }
  output.Out(InstallMessage(outcome));
  if (outcome == InstallOutcome::kEntryTooLong) return kDataErrorStatus;
  return outcome == InstallOutcome::kListMissing ? kListMissingStatus : 0;
}

int Uninstall(Program& program, LineOutput& output) {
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
int Status(Program& program, LineOutput& output) {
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
int Show(Program& program, LineOutput& output) {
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
  output.Out("--bbs-name " + ShellQuoted(settings.BbsName));
  output.Out("--pawn-shop-owner " + ShellQuoted(settings.PawnShopOwner));
  output.Out("--max-turns " + std::to_string(settings.MaxTurns));
  output.Out("--ghetto-name " + ShellQuoted(settings.GhettoName));
  return 0;
}

// The options configure was not given, as a usage error names them.
std::string MissingOptions(const GivenSettings& given) {
  std::string missing;
  const std::pair<bool, const char*> options[] = {{given.BbsName, "--bbs-name"},
                                                  {given.PawnShopOwner, "--pawn-shop-owner"},
                                                  {given.MaxTurns, "--max-turns"},
                                                  {given.GhettoName, "--ghetto-name"}};
  for (const auto& [is_given, name] : options) {
    if (is_given) continue;
    if (!missing.empty()) missing += ", ";
    missing += std::string("'") + name + "'";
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
        return ReportUsageError("without a settings file configure needs all four options; " +
                                    MissingOptions(given) + " not given",
                                output);
      case SettingsFileState::kNotAsWritten:
        return ReportDataError(program, problem, output);
    }
  }
  if (given.BbsName) settings.BbsName = typed.BbsName;
  if (given.PawnShopOwner) settings.PawnShopOwner = typed.PawnShopOwner;
  if (given.MaxTurns) settings.MaxTurns = typed.MaxTurns;
  if (given.GhettoName) settings.GhettoName = typed.GhettoName;
  program.Settings = settings;
  if (SettingsFileHolds(program, settings)) {
    output.Out(kUnchangedMessage);
    return 0;
  }
  output.Out(ConfigureMessage(SaveModuleSettings(program)));
  return 0;
}

}  // namespace

int RunScripted(const CommandLine& command_line, Program& program, LineOutput& output) {
  switch (command_line.request) {
    case Request::kHelp:
      PrintHelp(output);
      return 0;
    case Request::kVersion:
      PrintVersion(output);
      return 0;
    case Request::kUsageError:
      return ReportUsageError(command_line.problem, output);
    case Request::kMenu:
      return ReportUsageError("the menu is started without arguments", output);
    case Request::kInstall:
    case Request::kUninstall:
    case Request::kStatus:
    case Request::kShow:
    case Request::kConfigure:
      break;
  }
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
  const bool changes_files = command_line.request == Request::kInstall ||
                             command_line.request == Request::kUninstall ||
                             command_line.request == Request::kConfigure;
  if (changes_files && !command_line.force) CheckModuleDirectory(program);
  if (!command_line.game_dir.empty()) {
    TakeGameDir(program, command_line.game_dir, GameDirForm::kOneSpelling);
  }
  switch (command_line.request) {
    case Request::kInstall:
      return Install(program, output);
    case Request::kUninstall:
      return Uninstall(program, output);
    case Request::kStatus:
      return Status(program, output);
    case Request::kShow:
      return Show(program, output);
    default:
      return Configure(command_line, program, output);
  }
}

}  // namespace btq
