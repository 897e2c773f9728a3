#include "cli/scripted_run.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure_note.h"
#include "base/stop.h"
#include "cli/help.h"
#include "cli/json_report.h"
#include "cli/scripted_commands.h"
#include "files/text_file.h"
#include "modlist/install.h"
#include "modlist/module_list.h"
#include "modlist/uninstall.h"
#include "program/settings_table.h"
#include "settings/configure.h"
#include "settings/settings_file.h"

namespace btq {
namespace {

int ReportUsageError(const std::string& problem, LineOutput& output) {
  output.Err("btqcfg: " + problem);
  output.Err("Try 'btqcfg --help' for more information.");
  return ExitCode(ExitStatus::kUsage);
}

// A refusal or failure of a command that is no stop, named on standard error beside the report
// on standard output that scripts read.
void NameRefusal(const CommandResult& result, LineOutput& output) {
  if (result.refused_path.empty()) return;
  output.Err(FailureLine(result.refused_path, result.refused_why));
}

// Gathers a JSON object into one line.
struct StringSink final : JsonSink {
  void Write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// Writes what the command found or did and returns the run's exit status. A dry run's report
// lines say so, and its status tells whether there is something to do.
int Report(const CommandLine& command_line, const CommandResult& result, LineOutput& output) {
  JsonCommand& json = JsonCommandOfThisRun();
  if (!result.usage_problem.empty()) {
    json.active = false;
    return ReportUsageError(result.usage_problem, output);
  }
  if (command_line.json) {
    StringSink object;
    WriteResultObject(object, json, result);
    output.OutJson(object.text);
    // Written (or refused by standard output): a stop from now on has no object of its own.
    json.active = false;
  } else {
    for (const std::string& line : result.report) {
      output.Out(command_line.dry_run ? "dry run: " + line : line);
    }
  }
  NameRefusal(result, output);
  if (command_line.dry_run && result.status == ExitStatus::kDone && result.changed) {
    return ExitCode(ExitStatus::kWouldChange);
  }
  return ExitCode(result.status);
}

}  // namespace

int RunScripted(const CommandLine& command_line, Program& program, LineOutput& output) {
  // What is no command is answered without the module directory.
  const ScriptedCommand* command = FindCommand(command_line.request);
  if (command_line.request == Request::kHelp) {
    PrintHelp(output);
    return ExitCode(ExitStatus::kDone);
  }
  if (command_line.request == Request::kVersion) {
    PrintVersion(output);
    return ExitCode(ExitStatus::kDone);
  }
  if (command_line.request == Request::kUsageError) {
    return ReportUsageError(command_line.problem, output);
  }
  if (!command) return ReportUsageError("the menu is started without arguments", output);
  // From here on a stop writes the command's object too.
  JsonCommand& json = JsonCommandOfThisRun();
  json = {.active = command_line.json, .command = command->name};
  if (!command_line.module_dir.empty()) IoCheck(program.files.ChangeDir(command_line.module_dir));
  program.View.map = command_line.drives;
  program.TextCodePage = command_line.text_page;
  // As the menu takes it, in one spelling; a command stops with path not found if the system
  // cannot tell it, or if the game cannot see it.
  TakeProgramDir(program, EntryForm::kOneSpelling);
  CheckProgramDir(program);
  if (command->writes && !command_line.force) {
    CheckModuleDirectory(program, " (--force goes on all the same)");
  }
  if (!command_line.game_dir.empty()) {
    TakeGameDir(program, command_line.game_dir, EntryForm::kOneSpelling);
    CheckEntryProgram(program);
    json.game_dir = program.View.GameDir;
    json.entry_command = EntryCommand(program.View);
    json.entry_title = EntryTitle();
    // Only once all are there: a stop for memory meanwhile writes the object without them.
    json.has_game_dir = true;
    FindModuleList(program);
  }
  program.dry_run = command_line.dry_run;
  program.in_place = command_line.in_place;
  const CommandResult result = command->run(command_line, program);
  for (const std::string& note : program.notes) output.Err("btqcfg: " + note);
  return Report(command_line, result, output);
}

}  // namespace btq
