#include "modlist/module_list.h"

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/path.h"
#include "files/text_file.h"

namespace btq {
namespace {

constexpr char kModuleTitle[] = "`0Beyond The Quarry";

}  // namespace

std::string ModuleListPath(const Program& program) { return program.GameDir + kModuleListName; }

void AskGameDir(Program& program, std::string_view prompt_text) {
  program.console.Prompt(prompt_text);
  program.GameDir = GameDirFrom(program.console.AskLine());
}

Text GameDirFrom(std::string_view typed) { return CutText(WithSeparator(std::string(typed))); }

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
  {
    // What the open found is the failure to report; the look at the file only tells whether it
    // is one.
    KeepFailureNote keep;
    FileInfo info;
    const IoError inspected = program.files.Inspect(name, &info);
    there = (inspected == kIoOk && info.regular) || inspected == kAccessDenied;
  }
  if (there) StopWithRuntimeError(kAccessDenied);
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
