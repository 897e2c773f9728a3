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

namespace {

// The entry's first line, uncut.
std::string WholeEntryCommand(const Program& program) {
  return program.ProgramDir + kModuleProgramName + " * " + program.GameDir;
}

}  // namespace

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

bool IsInstalled(Program& program, TextFile& list) {
  bool found = false;
  IoCheck(list.FindLine(EntryCommand(program), &found));
  return found;
}

}  // namespace btq
