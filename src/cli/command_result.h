#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "program/settings_record.h"

namespace btq {

// A line of a file that a command found amiss, and what is wrong with it.
struct LineProblem {
  std::size_t line;
  std::string text;
};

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
  // The settings of show and configure.
  std::optional<SettingsRecord> settings = {};
  // What check found amiss in the list, line by line.
  std::optional<std::vector<LineProblem>> problems = {};
  // A refusal that is no stop (a missing list, an entry too long, a settings file not as
  // written): the file, and why, named on standard error.
  std::string refused_path = {};
  std::string refused_why = {};
  // A usage error found by the command (64): the problem, on standard error as any usage error.
  std::string usage_problem = {};
};

}  // namespace btq
