#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_code_page.h"
#include "emulator/drive_map.h"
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
  std::string module_dir;  // -C DIR; empty for the current directory
  DriveMap drives;         // --drive, else the environment's BTQCFG_DRIVES; empty for none
  // --dosbox-conf, else the environment's BTQCFG_DOSBOX_CONF: a DOSBox configuration whose mount
  // lines give the drives --drive does not (TakeDosBoxConf); empty for none.
  std::string dosbox_conf;
  std::string home;  // the user's home directory, for "~" in a DOSBox configuration
  // The DOS code page of the settings file's texts: --code-page, else BTQCFG_CODE_PAGE, else 437;
  // nullptr where texts are kept as given (Windows, where both are usage errors).
  const DosCodePage* text_page = nullptr;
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
// The environment variable that gives the code page of the settings file's texts.
inline constexpr char kCodePageVariable[] = "BTQCFG_CODE_PAGE";
// The environment variable that names a DOSBox configuration to take the drives from.
inline constexpr char kDosBoxConfVariable[] = "BTQCFG_DOSBOX_CONF";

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
// --dosbox-conf FILE, or else `dosbox_conf_variable` (BTQCFG_DOSBOX_CONF), names a DOSBox
// configuration, whose drives TakeDosBoxConf adds; BTQCFG_DRIVES is then not read.
// --code-page N, or else `code_page_variable` (BTQCFG_CODE_PAGE), gives the DOS code page that
// configure's texts are turned into from UTF-8 (437 without either): a character the page has not
// is a usage error that names it, and a text's limit counts the bytes in the page.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable = std::nullopt,
                             std::optional<std::string_view> dosbox_conf_variable = std::nullopt,
                             std::optional<std::string_view> code_page_variable = std::nullopt);

class FileSystem;

// Adds to the drives of --drive those of the mount lines of the DOSBox configuration the command
// line names, where --drive gives no folder for the same letter, and notes in `*notes` the mount
// lines passed over ("FILE: line N: ..."). A configuration that cannot be read, or that gives no
// drive, makes the command line a usage error that names it. Then, whatever their source, every
// folder of the map is taken as the system resolves it, links followed, as the emulator follows
// them.
void TakeDosBoxConf(CommandLine& command_line, FileSystem& files, std::vector<std::string>* notes);

}  // namespace btq
