#include "modlist/module_list.h"

#include <optional>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/drive_map.h"
#include "files/host_lookup.h"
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
  StopWithRuntimeError(NoteFailure(kPathNotFound, path, why));
}

// A DOS path in its one form: from the root of its drive, without "." or "..", in upper case,
// ending with a backslash.
std::string OneDosSpelling(const DosPath& path) {
  std::string dir = std::string(1, path.drive) + ":\\";
  for (const std::string& part : path.parts) {
    for (char c : part) dir.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    dir.push_back('\\');
  }
  return dir;
}

}  // namespace

void TakeGameDir(Program& program, std::string_view typed, GameDirForm form) {
  const DriveMap& map = program.Emulator.map;
  if (map.empty()) {
    program.GameDir = form == GameDirForm::kAsTyped ? GameDirFrom(typed)
                                                    : DirectorySpelling(program.ProgramDir, typed);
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
    // As typed, as the game's own DOS would have it; or in its one form.
    std::string dir(typed);
    if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
    program.GameDir = CutText(form == GameDirForm::kAsTyped ? dir : OneDosSpelling(*dos));
  } else {
    host.dir = AbsoluteHostDir(typed, HostProgramDir(program));
    const DirResult seen = DosFormOf(map, host.dir);
    if (!seen.problem.empty()) RefuseGameDir(host.dir, seen.problem);
    program.GameDir = CutText(seen.dir);
  }
  program.Emulator.game_dir = host.dir;
}

Text EntryCommand(const Program& program) {
  return CutText(program.ProgramDir + kModuleProgramName + " * " + program.GameDir);
}

Text EntryTitle() { return kModuleTitle; }

bool FileExists(Program& program, const std::string& name) {
  TextFile file(program.files);
  if (file.OpenRead(name) != kIoOk) return false;
  IoCheck(file.Close());
  return true;
}

bool IsInstalled(Program& program) {
  const Text entry = EntryCommand(program);
  TextFile list(program.files);
  IoCheck(list.OpenRead(ModuleListPath(program)));
  bool found = false;
  IoCheck(list.FindLine(entry, &found));
  IoCheck(list.Close());
  return found;
}

FileInfo InspectListForWriting(Program& program) {
  FileInfo info;
  IoCheck(program.files.Inspect(ModuleListPath(program), &info));
  if (info.read_only) {
    StopWithRuntimeError(NoteFailure(kAccessDenied, ModuleListPath(program), "read-only"));
  }
  return info;
}

}  // namespace btq
