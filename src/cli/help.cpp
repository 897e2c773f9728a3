#include "cli/help.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line_parser.h"
#include "cli/scripted_commands.h"
#include "cli/version.h"
#include "program/settings_table.h"

namespace btq {
namespace {

// The help, in three parts around the commands and the options, which come from their tables.
constexpr std::string_view kHelpUsageStart[] = {
    "Usage: btqcfg",
    "       btqcfg -C DIR",
};
constexpr std::string_view kHelpCommandsStart[] = {
    "       btqcfg -h | --help | --version",
    "Each form but the last may begin with --drive D:=FOLDER, once for each drive,",
    "and with --dosbox-conf FILE and --code-page N.",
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
    "A TEXT holds at most 126 bytes, and no bytes below 32 (DEL and all above it are",
    "characters of the DOS code pages).",
    "",
    "Under a DOS emulator (DOSEMU2's lredir, DOSBox's mount) give its drives with",
    "--drive, or once in BTQCFG_DRIVES=\"D:=/srv/bbs;E:=/srv/games\" (the option",
    "wins). The entry then names the directories as the game sees them, as in",
    "D:\\BTQ\\BTQ.EXE * D:\\VORN\\. GAME_DIR may be such a DOS path or a host one; its",
    "one form is the DOS one, in upper case. A directory the game cannot see",
    "stops the command with runtime error 3.",
    "",
    "Also from the environment, where the option is not given:",
    "BTQCFG_DOSBOX_CONF=FILE for --dosbox-conf FILE, BTQCFG_CODE_PAGE=N for",
    "--code-page N. The menu shows no colours when NO_COLOR is set and not empty,",
    "and on Linux neither colours nor a cleared screen when TERM is dumb or unset.",
    "",
    "Exit status: 0 when the list or the settings are as asked (also when the",
    "module was already installed, or was not; for status, when it is there),",
    "1 when the game's list is not there, status finds no entry or show no",
    "BTQ.CFG, 2 when the module directory holds no BTQ.EXE, 10 when a dry run",
    "finds something to do, 64 for bad usage, 65 for a BTQ.CFG that is not what",
    "configure writes, an entry longer than 255 characters or one the game would",
    "read out of step, 74 when the report could not be written, 255 when broken",
    "off, and otherwise the number of the runtime error shown. Errors go to",
    "standard error, after a line that names the file and the cause. See",
    "btqcfg(1).",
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

// A command's synopsis after "btqcfg [-C DIR] ": its name and what it takes, split in pieces
// where a long line may be broken.
std::vector<std::string> CommandSynopsis(const ScriptedCommand& command) {
  std::vector<std::string> pieces = {std::string(command.name)};
  if (command.takes & kTakesForce) pieces.push_back("[--force]");
  if (command.takes & kTakesWait) pieces.push_back("[--wait[=SECONDS]]");
  if (command.takes & kTakesDryRun) pieces.push_back("[--dry-run]");
  if (command.takes & kTakesInPlace) pieces.push_back("[--in-place]");
  if (command.takes & kTakesJson) pieces.push_back("[--json]");
  if (command.takes & kTakesSettings) {
    for (const Setting& setting : kSettings) {
      // Appended piece by piece: GCC 12 takes "[" + a string for an overlapping copy.
      std::string piece(1, '[');
      piece.append(setting.option).append(" ").append(setting.ValueName()).append("]");
      pieces.push_back(std::move(piece));
    }
  }
  if (command.takes & kTakesGameDir) pieces.push_back("GAME_DIR");
  return pieces;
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

}  // namespace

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
  for (const CommandLineOption& option : CommandLineOptions()) {
    PrintLabelled(option.label, option.help, kOptionHelpColumn, output);
  }
  PrintLines(kHelpEnd, output);
}

void PrintVersion(LineOutput& output) {
  output.Out(std::string("btqcfg ") + kProgramVersion);
  for (std::string_view line : kVersionNotice) output.Out(line);
}

}  // namespace btq
