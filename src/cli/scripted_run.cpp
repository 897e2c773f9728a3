#include "cli/scripted_run.h"

#include <string>

#include "base/stop.h"
#include "cli/version.h"
#include "modlist/install.h"
#include "modlist/module_list.h"
#include "modlist/uninstall.h"
#include "settings/configure.h"

namespace btq {
namespace {

constexpr std::string_view kHelp[] = {
    "Usage: btqcfg",
    "       btqcfg [-C DIR] install GAME_DIR",
    "       btqcfg [-C DIR] uninstall GAME_DIR",
    "       btqcfg [-C DIR] configure --bbs-name TEXT --pawn-shop-owner TEXT",
    "                                 --max-turns N --ghetto-name TEXT",
    "       btqcfg -h | --help | --version",
    "",
    "Sets up the add-on module Beyond the Quarry for the game VORN. Without",
    "arguments it shows the interactive menu. The commands do what the menu's",
    "commands do, without asking:",
    "  install GAME_DIR     add the module's entry to GAME_DIR's list 3rdparty.dat",
    "  uninstall GAME_DIR   remove the entry from that list again",
    "  configure            write the settings to BTQ.CFG in the module directory",
    "",
    "Options:",
    "  -C DIR, --module-dir DIR  act as if run from DIR, the module directory",
    "  --bbs-name TEXT           the name of the BBS",
    "  --pawn-shop-owner TEXT    the pawn shop owner's name",
    "  --max-turns N             the maximum number of turns, 1 to 32767",
    "  --ghetto-name TEXT        the name of the ghetto",
    "  -h, --help                show this help and exit",
    "  --version                 show the version and exit",
    "  --                        end the options; a GAME_DIR may then begin with -",
    "A TEXT holds at most 126 bytes and no control characters.",
    "",
    "Exit status: 0 when the list or the settings are as asked (also when the",
    "module was already installed, or was not), 1 when the game's list is not",
    "there, 64 for bad usage, 255 when broken off, and otherwise the number of",
    "the runtime error shown. See btqcfg(1).",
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
  output.Out(InstallMessage(outcome));
  return outcome == InstallOutcome::kListMissing ? kListMissingStatus : 0;
}

int Uninstall(Program& program, LineOutput& output) {
  const UninstallOutcome outcome = RemoveEntry(program);
  output.Out(UninstallMessage(outcome));
  return outcome == UninstallOutcome::kListMissing ? kListMissingStatus : 0;
}

int Configure(Program& program, LineOutput& output) {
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
    case Request::kConfigure:
      break;
  }
  if (!command_line.module_dir.empty()) IoCheck(program.files.ChangeDir(command_line.module_dir));
  // As the menu takes it; a command stops with path not found if the system cannot tell it.
  TakeProgramDir(program);
  program.GameDir = GameDirFrom(command_line.game_dir);
  program.Settings = command_line.settings;
  if (command_line.request == Request::kInstall) return Install(program, output);
  if (command_line.request == Request::kUninstall) return Uninstall(program, output);
  return Configure(program, output);
}

}  // namespace btq
