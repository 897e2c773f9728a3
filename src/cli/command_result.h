#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/json_value.h"

namespace btq {

// What a scripted command found or did, which the run then reports: as its lines, or as one JSON
// object with --json.
struct CommandResult {
  ExitStatus status = ExitStatus::kDone;
  // A stable word for what happened: "installed", "list-missing", ...
  std::string_view outcome = {};
  // Whether the command changed a file; under --dry-run, whether it would.
  bool changed = false;
  // The lines for standard output: the report line, or show's settings.
  std::vector<std::string> report = {};
  // With --json, what the command answers besides what every command's object holds: members
  // of its own, written in their order after the command, the outcome and the game directory
  // (the settings of show and configure, what check found amiss).
  JsonValue answer = JsonValue::Object();
  // A refusal that is no stop (a missing list, an entry too long, a settings file not as
  // written): the file, and why, named on standard error.
  std::string refused_path = {};
  std::string refused_why = {};
  // A usage error found by the command (64): the problem, on standard error as any usage error.
  std::string usage_problem = {};
  // The entry as the list holds it, where status found it spelt otherwise than the command forms
  // it: its lines, written as the entry member in place of the entry formed.
  std::vector<std::string> entry_found = {};
};

}  // namespace btq
