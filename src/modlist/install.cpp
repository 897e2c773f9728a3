#include "modlist/install.h"

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/list_edit.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

bool NotInstalled(Program& program, TextFile& list) { return !LookForEntries(program, list); }

// The list as it is up to its first Ctrl-Z, byte for byte, and the entry after it on a line of
// its own: a last line without a line end keeps its text and gets one.
IoError WriteListWithEntry(Program& program, TextFile& list, TextFile& copy) {
  bool mid_line = false;
  if (IoError error = list.CopyData(copy, &mid_line)) return error;
  if (mid_line) {
    if (IoError error = copy.WriteLine("")) return error;
  }
  if (IoError error = copy.WriteLine(EntryCommand(program.View))) return error;
  return copy.WriteLine(EntryTitle());
}

constexpr ListEdit kAddEntry = {NotInstalled, WriteListWithEntry};

}  // namespace

void InstallModule(Program& program) {
  Console& console = program.console;
  CheckGameSeesProgramDir(program);
  CheckEntryProgram(program);
  console.Say("");
  AskGameDir(program, "Path to VORN? -> ");
  const InstallOutcome outcome = InstallEntry(program);
  console.Say("");
  if (outcome == InstallOutcome::kListMissing) SayWhyListMissing(program);
  console.Say(InstallMessage(outcome));
}

InstallOutcome InstallEntry(Program& program) {
  program.entry_lines_held.clear();
  if (!FileExists(program, program.View.list)) return InstallOutcome::kListMissing;
  if (!EntryFits(program.View)) return InstallOutcome::kEntryTooLong;
  LockedList list(program);
  const bool installed = EditList(program, list, kAddEntry);
  list.Release();
  return installed ? InstallOutcome::kInstalled : InstallOutcome::kAlreadyInstalled;
}

std::string_view InstallMessage(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kInstalled:
      return "Beyond the quarry is now installed!";
    case InstallOutcome::kAlreadyInstalled:
      return "Beyond the Quarry is already installed!";
    case InstallOutcome::kEntryTooLong:
      return "Entry longer than 255 characters, igm NOT installed!";
    case InstallOutcome::kListMissing:
      break;
  }
  return "3rdplayer.dat file NOT found, igm NOT installed!";
}

}  // namespace btq
