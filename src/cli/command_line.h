#pragma once

#include <string>
#include <vector>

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
  std::string game_dir;     // install and uninstall: as typed, without a separator added
  SettingsRecord settings;  // configure
  std::string problem;      // kUsageError: one line that names what is wrong
};

// Reads the arguments after the program's name:
//   (none)                                 the menu
//   -h | --help | --version                anywhere among the options
//   [-C DIR] install GAME_DIR
//   [-C DIR] uninstall GAME_DIR
//   [-C DIR] configure --bbs-name TEXT --pawn-shop-owner TEXT --max-turns N --ghetto-name TEXT
// -C is also --module-dir, and a long option takes its value as the next argument or after "=".
// "--" ends the options before GAME_DIR. Each text is what a typed line can hold (at most 126
// bytes, no control characters); the turns are read as a typed number and lie from 1 to
// 32767. Anything else is a usage error, with the problem named.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace btq
