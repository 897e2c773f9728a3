#include "program/game_view.h"

#include <optional>

#include "base/failure_note.h"
#include "base/stop.h"
#include "emulator/host_lookup.h"
#include "files/path.h"
#include "program/program.h"

namespace btq {
namespace {

constexpr char kProgramDirGone[] = "the module directory is no longer there";

// Stops with path not found for a directory the game cannot see, naming it and why.
[[noreturn]] void RefuseDir(std::string_view path, const std::string& why) {
  StopWithRuntimeError(NoteRefusal(kPathNotFound, path, why));
}

// Stops with path not found for a game directory the system would not take for the one typed:
// it would look for the list elsewhere, or open a device.
void RefuseUnnamableGameDir(std::string_view typed) {
  if (std::optional<std::string> problem = DirectoryNameProblem(typed)) RefuseDir(typed, *problem);
}

// A DOS path typed for the game directory, as the entry names it and on the host.
void TakeDosGameDir(Program& program, std::string_view typed, EntryForm form) {
  GameView& view = program.View;
  // Which drive a path from the root lies on comes from the module directory.
  std::string problem;
  const std::optional<DosPath> dos =
      ReadDosPath(view.map, typed, view.ProgramDir.front(), &problem);
  if (!dos) RefuseDir(typed, problem);
  const DirResult host = HostDirOf(program.files, view.map, *dos);
  if (!host.problem.empty()) RefuseDir(typed, host.problem);
  // As typed, as the game's own DOS would have it, but with backslashes alone, which a game
  // that splits the entry itself may look for; or in its one form.
  std::string dir = WithDosSeparators(typed);
  if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
  view.GameDir = CutText(form == EntryForm::kAsGiven ? dir : DosSpelling(*dos));
  view.game_dir = host.dir;
  // DOS takes the name as the entry spells it, and in its full form.
  CheckDosFileName(program, typed, DosSpelling(*dos), kModuleListName);
  CheckDosFileName(program, typed, view.GameDir, kModuleListName);
}

// A host path typed for the game directory under a drive map: its DOS form is what the entry
// names, a relative one taken from the module directory.
void TakeHostGameDir(Program& program, std::string_view typed) {
  GameView& view = program.View;
  RefuseUnnamableGameDir(typed);
  // Named as the platform names a directory in one form, which the DOS form is made of.
  const std::string host = DirectorySpelling(view.module_dir, typed);
  if (host.empty()) StopWithRuntimeError(kPathNotFound);
  const DirResult seen = SeenDosForm(program.files, view.map, host);
  if (!seen.problem.empty()) RefuseDir(host, seen.problem);
  view.GameDir = CutText(seen.dir);
  view.game_dir = host;
  CheckDosFileName(program, host, view.GameDir, kModuleListName);
}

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
  if (view.map.empty()) {
    std::string dir = WithSeparator(*current_dir);
    // Spelt as a game directory is, so that an entry made from one spelling of the module
    // directory is found from another; the spelling notes why it has none.
    if (form == EntryForm::kOneSpelling) dir = DirectorySpelling(dir, dir);
    view.ProgramDir = view.module_dir = dir;
    return;
  }
  view.module_dir = AbsoluteHostDir(*current_dir, *current_dir);
  const DirResult seen = SeenDosForm(program.files, view.map, view.module_dir);
  view.ProgramDir = seen.dir;
  view.module_unseen = seen.problem;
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
  // Without a reason the system could not tell the current directory.
  if (view.module_unseen.empty()) {
    NoteFailure(kPathNotFound, view.module_dir, kProgramDirGone);
  } else {
    NoteRefusal(kPathNotFound, view.module_dir, view.module_unseen);
  }
  StopWithRuntimeError(kPathNotFound, where);
}

void CheckEntryProgram(Program& program) {
  GameView& view = program.View;
  // The program the entry names: one the game can run, and tell from every other name there.
  CheckDosFileName(program, view.module_dir, view.ProgramDir, kModuleProgramName);
  view.module_program = HostFileName(program, view.module_dir, kModuleProgramName);
}

Text GameDirFrom(std::string_view typed) { return CutText(WithSeparator(std::string(typed))); }

void TakeGameDir(Program& program, std::string_view typed, EntryForm form) {
  GameView& view = program.View;
  if (!view.map.empty()) {
    if (IsDosPath(view.map, typed)) {
      TakeDosGameDir(program, typed, form);
    } else {
      TakeHostGameDir(program, typed);
    }
    return;
  }
  RefuseUnnamableGameDir(typed);
  if (form == EntryForm::kAsGiven) {
    view.GameDir = GameDirFrom(typed);
  } else {
    view.GameDir = DirectorySpelling(view.ProgramDir, typed);
    // The spelling noted why it has none.
    if (view.GameDir.empty()) StopWithRuntimeError(kPathNotFound);
  }
  view.game_dir = view.GameDir;
}

void FindModuleList(Program& program) {
  program.View.list = HostFileName(program, program.View.game_dir, kModuleListName);
}

void CheckProgramDirStillThere(const Program& program, const std::source_location& where) {
  const GameView& view = program.View;
  if (!program.files.CurrentDir()) {
    // A directory never told keeps the note of why the system could not tell it.
    if (!view.ProgramDir.empty()) NoteFailure(kPathNotFound, view.ProgramDir, kProgramDirGone);
    StopWithRuntimeError(kPathNotFound, where);
  }
  IoCheck(program.files.CheckSafeForRoot(view.module_dir), where);
}

std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where) {
  const std::string looked_for = host_dir + std::string(name);
  if (program.View.map.empty()) return looked_for;
  std::string problem;
  const std::string found =
      host_dir + FindHostName(program.files, host_dir, std::string(name), &problem);
  if (!problem.empty())
    StopWithRuntimeError(NoteRefusal(kPathNotFound, looked_for, problem), where);
  return found;
}

void CheckDosFileName(const Program& program, std::string_view path, std::string_view dos_dir,
                      std::string_view name, const std::source_location& where) {
  if (program.View.map.empty()) return;
  const std::optional<std::string> problem = DosFileNameProblem(dos_dir, name);
  if (problem) StopWithRuntimeError(NoteRefusal(kPathNotFound, path, *problem), where);
}

}  // namespace btq
