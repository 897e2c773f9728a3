#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/drive_map.h"
#include "program/settings_record.h"
#include "program/settings_table.h"

namespace btq {

// What the program is asked to do by its arguments.
enum class Request {
  kMenu,  // no command: the interactive menu
  kHelp,
  kVersion,
  kInstall,
  kUninstall,
  kStatus,
  kShow,
  kConfigure,
  kCheck,
  kUsageError,
};

// Which of configure's settings were given, by their place in kSettings; the others are kept
// from the settings file.
struct GivenSettings {
  std::array<bool, kSettingCount> of{};

  bool All() const;
  bool Any() const;
  bool operator==(const GivenSettings&) const = default;
};

// How long --wait waits when it is given no number of seconds, and the most it may be given.
inline constexpr int kDefaultWaitSeconds = 10;
inline constexpr int kMostWaitSeconds = 86400;

struct CommandLine {
  Request request = Request::kMenu;
  std::string module_dir;   // -C DIR; empty for the current directory
  DriveMap drives;          // --drive, else the environment's BTQCFG_DRIVES; empty for none
  std::string game_dir;     // install, uninstall and status: as typed
  SettingsRecord settings;  // configure: the settings given
  GivenSettings given;      // configure: which of them
  bool force = false;       // --force: go on without the module's program in the module directory
  std::optional<int> wait_seconds;  // --wait: how long to wait for a lock another run holds
  bool dry_run = false;             // --dry-run: everything up to the change, nothing written
  bool json = false;                // --json: the result as one JSON object
  std::string problem;              // kUsageError: one line that names what is wrong
};

// The environment variable that holds a drive map, "D:=FOLDER;E:=FOLDER".
inline constexpr char kDrivesVariable[] = "BTQCFG_DRIVES";

// What a command takes after its name, besides -h, --help and --version anywhere.
enum CommandTakes : unsigned {
  kTakesGameDir = 1u << 0,   // one GAME_DIR argument, and "--" before it
  kTakesForce = 1u << 1,     // --force
  kTakesWait = 1u << 2,      // --wait[=SECONDS]
  kTakesSettings = 1u << 3,  // configure's options, one for each setting
  kTakesDryRun = 1u << 4,    // -n, --dry-run
  kTakesJson = 1u << 5,      // --json
};

struct Program;
struct CommandLine;
struct CommandResult;

// A command of a run from the command line: its name, what it takes after it, its line in the
// help (after its name and GAME_DIR when it takes one; "\n" between lines), whether it writes
// files (a module directory without BTQ.EXE is then refused, unless forced), and what runs it,
// returning the exit status. The table is ScriptedCommands().
struct ScriptedCommand {
  std::string_view name;
  Request request;
  unsigned takes;
  std::string_view help;
  bool writes;
  CommandResult (*run)(const CommandLine& command_line, Program& program);
};

// Every command, in the order of the help.
std::span<const ScriptedCommand> ScriptedCommands();
// The row of `request`; nullptr for the requests that are no command (the menu, help, ...).
const ScriptedCommand* FindCommand(Request request);

// An option as the help names it, and its help (several lines are split by "\n").
struct OptionHelp {
  std::string label;
  std::string help;
};
// The options in the order of the help, each setting's option among them.
std::vector<OptionHelp> OptionHelps();

// A command's synopsis after "btqcfg [-C DIR] ": its name and what it takes, split in pieces
// where a long line may be broken.
std::vector<std::string> CommandSynopsis(const ScriptedCommand& command);

// Reads the arguments after the program's name:
//   [-C DIR]                               the menu, in DIR
//   -h | --help | --version                anywhere among the options
//   [-C DIR] COMMAND [OPTION]... [GAME_DIR] a command of ScriptedCommands(), with what it takes
// -C is also --module-dir, and a long option takes its value as the next argument or after "="
// (--wait only after "="). "--" ends the options before GAME_DIR. Configure takes at least one
// setting. Each text is what a typed line can hold (at most 126 bytes, none below 32); a
// number is read as a typed number and lies in its range (the turns from 1 to 32767); the
// seconds are a whole number from 0 to 86400. Anything else is a usage error, with the problem
// named.
// Among the options before the command, --drive D:=FOLDER gives a drive of the emulator's map,
// once for each letter, for the menu as for every command; without any, the map comes from
// `drives_variable`, the value of BTQCFG_DRIVES when it is set. A malformed one is a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable = std::nullopt);

}  // namespace btq
