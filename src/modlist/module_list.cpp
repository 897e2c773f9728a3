#include "modlist/module_list.h"

#include <optional>

#include "base/failure_note.h"
#include "base/stop.h"
#include "emulator/drive_map.h"
#include "emulator/host_lookup.h"
#include "files/path.h"
#include "files/text_file.h"

namespace btq {
namespace {

constexpr char kModuleTitle[] = "`0Beyond The Quarry";

}  // namespace

std::string ModuleListPath(const Program& program) {
  return HostFileName(program, HostGameDir(program), kModuleListName);
}

void AskGameDir(Program& program, std::string_view prompt_text) {
  program.console.Prompt(prompt_text);
  TakeGameDir(program, program.console.AskLine());
}

Text GameDirFrom(std::string_view typed) { return CutText(WithSeparator(std::string(typed))); }

namespace {

// Stops with path not found for a game directory the game cannot see, naming it and why.
[[noreturn]] void RefuseGameDir(std::string_view path, const std::string& why) {
  StopWithRuntimeError(NoteRefusal(kPathNotFound, path, why));
}

// Stops with path not found for a game directory the system would not take for the one typed:
// it would look for the list elsewhere, or open a device.
void RefuseUnnamableGameDir(std::string_view typed) {
  if (std::optional<std::string> problem = DirectoryNameProblem(typed)) {
    RefuseGameDir(typed, *problem);
  }
}

// The entry's first line, uncut.
std::string WholeEntryCommand(const Program& program) {
  return program.ProgramDir + kModuleProgramName + " * " + program.GameDir;
}

}  // namespace

void TakeGameDir(Program& program, std::string_view typed, GameDirForm form) {
  const DriveMap& map = program.Emulator.map;
  if (map.empty()) {
    RefuseUnnamableGameDir(typed);
    if (form == GameDirForm::kAsTyped) {
      program.GameDir = GameDirFrom(typed);
      return;
    }
    program.GameDir = DirectorySpelling(program.ProgramDir, typed);
    // The spelling noted why it has none.
    if (program.GameDir.empty()) StopWithRuntimeError(kPathNotFound);
    return;
  }
  // Which drive a path from the root lies on, and where a relative one starts, come from the
  // program directory; so the game must see it first.
  CheckGameSeesProgramDir(program);
  DirResult host;
  if (IsDosPath(map, typed)) {
    std::string problem;
    const std::optional<DosPath> dos =
        ReadDosPath(map, typed, program.ProgramDir.front(), &problem);
    if (!dos) RefuseGameDir(typed, problem);
    host = HostDirOf(program.files, map, *dos);
    if (!host.problem.empty()) RefuseGameDir(typed, host.problem);
    // As typed, as the game's own DOS would have it, but with backslashes alone, which a game
    // that splits the entry itself may look for; or in its one form.
    std::string dir = WithDosSeparators(typed);
    if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
    program.GameDir = CutText(form == GameDirForm::kAsTyped ? dir : DosSpelling(*dos));
    // DOS takes the name as the entry spells it, and in its full form.
    CheckDosFileName(program, typed, DosSpelling(*dos), kModuleListName);
    CheckDosFileName(program, typed, program.GameDir, kModuleListName);
  } else {
    RefuseUnnamableGameDir(typed);
    // Named as the platform names a directory in one form, which the DOS form is made of.
    host.dir = DirectorySpelling(HostProgramDir(program), typed);
    if (host.dir.empty()) StopWithRuntimeError(kPathNotFound);
    const DirResult seen = SeenDosForm(program.files, map, host.dir);
    if (!seen.problem.empty()) RefuseGameDir(host.dir, seen.problem);
    program.GameDir = CutText(seen.dir);
    CheckDosFileName(program, host.dir, program.GameDir, kModuleListName);
  }
  program.Emulator.game_dir = host.dir;
  CheckEntryProgram(program);
}

void CheckEntryProgram(const Program& program) {
  CheckGameSeesProgramDir(program);
  // The program the entry names: one the game can run, and tell from every other name there.
  CheckDosFileName(program, HostProgramDir(program), program.ProgramDir, kModuleProgramName);
  HostFileName(program, HostProgramDir(program), kModuleProgramName);
}

Text EntryCommand(const Program& program) { return CutText(WholeEntryCommand(program)); }

bool EntryFits(const Program& program) {
  return WholeEntryCommand(program).size() <= kMaxTextLength;
}

Text EntryTitle() { return kModuleTitle; }

bool FileExists(Program& program, const std::string& name) {
  TextFile file(program.files);
  if (file.OpenRead(name) != kIoOk) return false;
  IoCheck(file.Close());
  return true;
}

void StopIfThereButNotOpenable(Program& program, const std::string& name) {
  TextFile file(program.files);
  const IoError opened = file.OpenRead(name);
  if (opened == kIoOk) {
    // There after all, just now: the caller's report of none stands for the moment it looked.
    IoCheck(file.Close());
    return;
  }
  if (opened != kAccessDenied) return;
  bool there = false;
  bool no_regular_file = false;
  {
    // What the open found is the failure to report; the look at the file only tells whether it
    // is one.
    KeepFailureNote keep;
    FileInfo info;
    const IoError inspected = program.files.Inspect(name, &info);
    there = inspected == kIoOk || inspected == kAccessDenied;
    no_regular_file = inspected == kIoOk && !info.regular;
  }
  // A directory, a pipe or a device that takes the list's name is no list a script may take for
  // a missing one.
  if (no_regular_file) StopWithRuntimeError(NoteFailure(kAccessDenied, name, "not a regular file"));
  if (there) StopWithRuntimeError(kAccessDenied);
}

bool IsInstalled(Program& program, TextFile& list) {
  bool found = false;
  IoCheck(list.FindLine(EntryCommand(program), &found));
  return found;
}

}  // namespace btq
