#pragma once

#include <span>
#include <string_view>

#include "cli/request.h"

namespace btq {

// What a command takes after its name, besides -h, --help and --version anywhere.
enum CommandTakes : unsigned {
  kTakesGameDir = 1u << 0,   // one GAME_DIR argument, and "--" before it
  kTakesForce = 1u << 1,     // --force
  kTakesWait = 1u << 2,      // --wait[=SECONDS]
  kTakesSettings = 1u << 3,  // configure's options, one for each setting
  kTakesDryRun = 1u << 4,    // -n, --dry-run
  kTakesJson = 1u << 5,      // --json
  kTakesInPlace = 1u << 6,   // --in-place
};

struct Program;
struct CommandLine;
struct CommandResult;

// A command of a run from the command line: its name, what it takes after it, its line in the
// help (after its name and GAME_DIR when it takes one; "\n" between lines), whether it writes
// files (a module directory without BTQ.EXE is then refused, unless forced), and what runs it,
// returning what it found or did. The table is ScriptedCommands().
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

}  // namespace btq
