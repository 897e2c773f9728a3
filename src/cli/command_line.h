#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/drive_map.h"
#include "program/settings_record.h"

namespace btq {

// What the program is asked to do by its arguments.
enum class Request {
  kMenu,  // no arguments: the interactive menu
  kHelp,
  kVersion,
  kInstall,
  kUninstall,
  kConfigure,
  kUsageError,
};

struct CommandLine {
  Request request = Request::kMenu;
  std::string module_dir;   // -C DIR; empty for the current directory
  DriveMap drives;          // --drive, else the environment's BTQCFG_DRIVES; empty for none
  std::string game_dir;     // install and uninstall: as typed, without a separator added
  SettingsRecord settings;  // configure
  std::string problem;      // kUsageError: one line that names what is wrong
};

// The environment variable that holds a drive map, "D:=FOLDER;E:=FOLDER".
inline constexpr char kDrivesVariable[] = "BTQCFG_DRIVES";

// Reads the arguments after the program's name:
//   [--drive D:=FOLDER]...                 the menu
//   -h | --help | --version                anywhere among the options
//   [-C DIR] [--drive D:=FOLDER]... install GAME_DIR
//   [-C DIR] [--drive D:=FOLDER]... uninstall GAME_DIR
//   [-C DIR] [--drive D:=FOLDER]... configure --bbs-name TEXT --pawn-shop-owner TEXT
//                                             --max-turns N --ghetto-name TEXT
// -C is also --module-dir, and a long option takes its value as the next argument or after "=".
// The drive map comes from the --drive options, one for each letter; without any, from
// `drives_variable`, the value of BTQCFG_DRIVES when it is set. A malformed one is a usage error.
// "--" ends the options before GAME_DIR. Each text is what a typed line can hold (at most 126
// bytes, no control characters); the turns are read as a typed number and lie from 1 to
// 32767. Anything else is a usage error, with the problem named.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable = std::nullopt);

}  // namespace btq
