#include "program/game_view.h"

#include <optional>
#include <vector>

#include "base/failure_note.h"
#include "base/stop.h"
#include "program/program.h"

namespace btq {
namespace {

constexpr char kProgramDirGone[] = "the module directory is no longer there";

// Stops with path not found for what the game cannot see, naming it and why; without a why, the
// failure was noted where it happened.
[[noreturn]] void Refuse(const Unseen& unseen, const std::source_location& where) {
  if (unseen.why.empty()) StopWithRuntimeError(kPathNotFound, where);
  StopWithRuntimeError(NoteRefusal(kPathNotFound, unseen.name, unseen.why), where);
}

// Stops with path not found once the system cannot tell the current directory: the module
// directory the command took is gone.
void StopIfProgramDirGone(const Program& program, const std::source_location& where) {
  if (program.files.CurrentDir()) return;
  const GameView& view = program.View;
  // A directory never told keeps the note of why the system could not tell it.
  if (!view.ProgramDir.empty()) NoteFailure(kPathNotFound, view.ProgramDir, kProgramDirGone);
  StopWithRuntimeError(kPathNotFound, where);
}

// Whether `name` is the module's program, whatever the case of its letters, as DOS and the
// emulators find a program.
bool IsModuleProgram(std::string_view name) { return SameDosName(name, kModuleProgramName); }

}  // namespace

GameView OnTheHost(const std::string& dir) {
  GameView view;
  view.ProgramDir = dir;
  view.module_dir = dir;
  return view;
}

void TakeProgramDir(Program& program, EntryForm form) {
  const std::optional<std::string> current_dir = program.files.CurrentDir();
  GameView& view = program.View;
  DriveMap map = std::move(view.map);
  view = GameView();
  view.map = std::move(map);
  if (!current_dir) return;
  const SeenDir module =
      view.names().ModuleDir(program.files, view.map, *current_dir, form, &view.module_unseen);
  view.ProgramDir = module.entry;
  view.module_dir = module.host;
}

void CheckProgramDir(const Program& program, const std::source_location& where) {
  // What kept the system from telling it was noted when it was asked.
  if (program.View.module_dir.empty()) StopWithRuntimeError(kPathNotFound, where);
  CheckGameSeesProgramDir(program, where);
  IoCheck(program.files.CheckSafeForRoot(program.View.module_dir), where);
}

void CheckGameSeesProgramDir(const Program& program, const std::source_location& where) {
  const GameView& view = program.View;
  if (view.map.empty() || !view.ProgramDir.empty()) return;
  const Unseen unseen{view.module_dir, view.module_unseen};
  // Without a reason the system could not tell the current directory.
  if (unseen.why.empty()) NoteFailure(kPathNotFound, unseen.name, kProgramDirGone);
  Refuse(unseen, where);
}

void CheckEntryProgram(const Program& program) {
  // The program the entry names: one the game can run, and tell from every other name there.
  CheckModuleFileName(program, kModuleProgramName);
  HostFileName(program, program.View.module_dir, kModuleProgramName);
}

void CheckModuleDirectory(const Program& program, std::string_view way_past) {
  const std::string& directory = program.View.module_dir;
  // Gone, or never told: what was noted then stands.
  StopIfProgramDirGone(program, std::source_location::current());
  if (directory.empty()) StopWithRuntimeError(kPathNotFound);
  std::vector<std::string> names;
  const IoError listed = program.files.ListDirectory(directory, &names);
  if (listed == kAccessDenied) {
    // A directory that may be entered but not listed: the program by the name DOS gives it, or
    // the failure to list.
    const KeepFailureNote keep;
    FileInfo info;
    if (program.files.Inspect(directory + kModuleProgramName, &info) == kIoOk && info.regular) {
      return;
    }
  }
  IoCheck(listed);
  bool no_program_file = false;
  for (const std::string& name : names) {
    if (!IsModuleProgram(name)) continue;
    // A directory or a pipe of that name is no program that the game could start, nor is a link
    // that leads nowhere.
    FileInfo info;
    const IoError inspected = program.files.Inspect(directory + name, &info);
    if (inspected != kFileNotFound) IoCheck(inspected);
    if (inspected == kIoOk && info.regular) return;
    no_program_file = true;
  }
  StopWithRuntimeError(NoteRefusal(
      kFileNotFound, directory,
      std::string(no_program_file ? "BTQ.EXE here is not a regular file" : "no BTQ.EXE here") +
          ", so this is not the module's directory" + std::string(way_past)));
}

void AskGameDir(Program& program, std::string_view prompt_text) {
  program.console.Prompt(prompt_text);
  TakeGameDir(program, program.console.AskLine());
  FindModuleList(program);
}

void TakeGameDir(Program& program, std::string_view typed, EntryForm form) {
  GameView& view = program.View;
  SeenDir game;
  if (const std::optional<Unseen> unseen = view.names().GameDir(
          program.files, view.map, typed, ModuleDirOf(view), form, kModuleListName, &game)) {
    Refuse(*unseen, std::source_location::current());
  }
  view.GameDir = game.entry;
  view.game_dir = game.host;
}

void FindModuleList(Program& program) {
  GameView& view = program.View;
  view.list = HostFileName(program, view.game_dir, kModuleListName);
}

void CheckProgramDirStillThere(const Program& program, const std::source_location& where) {
  StopIfProgramDirGone(program, where);
  IoCheck(program.files.CheckSafeForRoot(program.View.module_dir), where);
}

std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where) {
  std::string found;
  if (const std::optional<Unseen> unseen =
          program.View.names().FindFile(program.files, host_dir, name, &found)) {
    Refuse(*unseen, where);
  }
  return found;
}

void CheckModuleFileName(const Program& program, std::string_view name,
                         const std::source_location& where) {
  const GameView& view = program.View;
  if (const std::optional<Unseen> unseen = view.names().FileNameProblem(ModuleDirOf(view), name)) {
    Refuse(*unseen, where);
  }
}

}  // namespace btq
