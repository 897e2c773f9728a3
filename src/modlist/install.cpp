#include "modlist/install.h"

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

// Appends the entry and makes it durable. The entry, with the line end it may need first, goes
// to the list's end in one write, so that the list never holds a part of it, even when the
// program is killed, and a line that another program appended meanwhile is kept. Any failure
// takes the appended bytes back out before the program stops, so that no partial entry is left
// in another program's file.
void AppendEntry(Program& program, const std::string& list_path) {
  InspectListForWriting(program);
  TextFile list(program.files);
  IoCheck(list.OpenAppend(list_path));
  // A last line without a line end keeps its text; the entry goes on the next line. If the
  // list's end cannot be read, nothing is written: the entry could join onto another line.
  bool mid_line = false;
  IoError error = list.AppendsMidLine(&mid_line);
  const Text command = EntryCommand(program);
  const Text title = EntryTitle();
  if (error == kIoOk) {
    error = mid_line ? list.WriteLinesAtOnce({"", command, title})
                     : list.WriteLinesAtOnce({command, title});
  }
  if (error == kIoOk) error = list.Sync();
  if (error != kIoOk) {
    // The first failure is the one to report; a failing cut-back cannot be helped from here.
    {
      const KeepFailureNote keep;
      static_cast<void>(list.AbandonAppend());
    }
    StopWithRuntimeError(error);
  }
  IoCheck(list.Close());
}

}  // namespace

void InstallModule(Program& program) {
  Console& console = program.console;
  console.Say("");
  AskGameDir(program, "Path to VORN? -> ");
  const InstallOutcome outcome = InstallEntry(program);
  console.Say("");
  console.Say(InstallMessage(outcome));
}

InstallOutcome InstallEntry(Program& program) {
  if (!FileExists(program, ModuleListPath(program))) return InstallOutcome::kListMissing;
  LockedList locked(program);
  CheckProgramDir(program);
  if (IsInstalled(program)) {
    locked.Release();
    return InstallOutcome::kAlreadyInstalled;
  }
  AppendEntry(program, locked.path());
  locked.Release();
  return InstallOutcome::kInstalled;
}

std::string_view InstallMessage(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kInstalled:
      return "Beyond the quarry is now installed!";
    case InstallOutcome::kAlreadyInstalled:
      return "Beyond the Quarry is already installed!";
    case InstallOutcome::kListMissing:
      break;
  }
  return "3rdplayer.dat file NOT found, igm NOT installed!";
}

}  // namespace btq
