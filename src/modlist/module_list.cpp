#include "modlist/module_list.h"

#include "base/stop.h"
#include "files/path.h"
#include "files/text_file.h"

namespace btq {
namespace {

constexpr char kModuleProgram[] = "BTQ.EXE * ";
constexpr char kModuleTitle[] = "`0Beyond The Quarry";

}  // namespace

std::string ModuleListPath(const Program& program) { return program.GameDir + kModuleListName; }

void AskGameDir(Program& program, std::string_view prompt_text) {
  program.console.Prompt(prompt_text);
  program.GameDir = GameDirFrom(program.console.AskLine());
}

Text GameDirFrom(std::string_view typed) { return CutText(WithSeparator(std::string(typed))); }

Text EntryCommand(const Program& program) {
  return CutText(program.ProgramDir + kModuleProgram + program.GameDir);
}

bool EntryFits(const Program& program) {
  return program.ProgramDir.size() + std::string_view(kModuleProgram).size() +
             program.GameDir.size() <=
         kMaxTextLength;
}

Text EntryTitle() { return kModuleTitle; }

bool FileExists(Program& program, const std::string& name) {
  TextFile file(program.files);
  if (file.OpenRead(name) != kIoOk) return false;
  IoCheck(file.Close());
  return true;
}

bool IsInstalled(Program& program, TextFile& list) {
  bool found = false;
  IoCheck(list.FindLine(EntryCommand(program), &found));
  return found;
}

}  // namespace btq
