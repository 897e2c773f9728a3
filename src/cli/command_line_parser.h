#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace btq {

// The environment variable that holds a drive map, "D:=FOLDER;E:=FOLDER".
inline constexpr char kDrivesVariable[] = "BTQCFG_DRIVES";
// The environment variable that gives the code page of the settings file's texts.
inline constexpr char kCodePageVariable[] = "BTQCFG_CODE_PAGE";
// The environment variable that names a DOSBox configuration to take the drives from.
inline constexpr char kDosBoxConfVariable[] = "BTQCFG_DOSBOX_CONF";

// How long --wait waits when it is given no number of seconds, and the most it may be given.
inline constexpr int kDefaultWaitSeconds = 10;
inline constexpr int kMostWaitSeconds = 86400;

// Where an option stands on the command line.
enum class OptionPlace {
  kBeforeCommand,  // among the options before the command
  kAfterCommand,   // after a command that takes it
  kAnywhere,       // -h, --help and --version, answered at once
};

// What an option takes as the next argument, as a completion offers it.
enum class OptionValue {
  kNone,       // nothing: a flag, or a value only after "=" (--wait=SECONDS)
  kDirectory,  // a directory (-C DIR)
  kDrive,      // a drive letter and a folder (--drive D:=FOLDER)
  kFile,       // a file (--dosbox-conf FILE)
  kCodePage,   // one of the DOS code pages (--code-page N)
  kOwnText,    // a text or a number of the user's own (configure's settings)
};

// An option as the help names it, its label and its help (several lines are split by "\n");
// where it stands; after a command, what a command takes for it to take the option (a
// CommandTakes); and what follows it.
struct CommandLineOption {
  std::string label;
  std::string help;
  OptionPlace place;
  unsigned takes;
  OptionValue value;
};
// The options in the order of the help, each setting's option among them.
std::vector<CommandLineOption> CommandLineOptions();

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
// is a usage error that names it, and a text's limit counts the bytes in the page. On Windows,
// whose texts are all in the one code page of the DOS side, either is a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable = std::nullopt,
                             std::optional<std::string_view> dosbox_conf_variable = std::nullopt,
                             std::optional<std::string_view> code_page_variable = std::nullopt);

}  // namespace btq
