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
  kMenu,  // no command: the interactive menu
  kHelp,
  kVersion,
  kInstall,
  kUninstall,
  kStatus,
  kShow,
  kConfigure,
  kUsageError,
};

// Which of configure's four settings were given; the others are kept from the settings file.
struct GivenSettings {
  bool BbsName = false;
  bool PawnShopOwner = false;
  bool MaxTurns = false;
  bool GhettoName = false;

  bool All() const { return BbsName && PawnShopOwner && MaxTurns && GhettoName; }
  bool Any() const { return BbsName || PawnShopOwner || MaxTurns || GhettoName; }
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
  std::string problem;              // kUsageError: one line that names what is wrong
};

// The environment variable that holds a drive map, "D:=FOLDER;E:=FOLDER".
inline constexpr char kDrivesVariable[] = "BTQCFG_DRIVES";

// Reads the arguments after the program's name:
//   [-C DIR]                               the menu, in DIR
//   -h | --help | --version                anywhere among the options
//   [-C DIR] install [--force] [--wait[=SECONDS]] GAME_DIR
//   [-C DIR] uninstall [--force] [--wait[=SECONDS]] GAME_DIR
//   [-C DIR] status GAME_DIR
//   [-C DIR] show
//   [-C DIR] configure [--force] [--bbs-name TEXT] [--pawn-shop-owner TEXT] [--max-turns N]
//                      [--ghetto-name TEXT]         (at least one of the four)
// -C is also --module-dir, and a long option takes its value as the next argument or after "="
// (--wait only after "="). "--" ends the options before GAME_DIR. Each text is what a typed line
// can hold (at most 126 bytes, no control characters); the turns are read as a typed number and
// lie from 1 to 32767; the seconds are a whole number from 0 to 86400. Anything else is a usage
// error, with the problem named.
// Among the options before the command, --drive D:=FOLDER gives a drive of the emulator's map,
// once for each letter, for the menu as for every command; without any, the map comes from
// `drives_variable`, the value of BTQCFG_DRIVES when it is set. A malformed one is a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable = std::nullopt);

}  // namespace btq
