#include "modlist/uninstall.h"

#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/list_edit.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

// Whether the list holds an entry to remove. A run that removes them stops at the first, as the
// copy that leaves them out keeps them all; a dry run, which makes no copy, keeps them all here.
bool HoldsAnEntry(Program& program, TextFile& list) {
  return IsInstalled(program, list, !program.dry_run);
}

// The list without the entry's lines, which are kept in `program.entry_lines_held`. Lines are
// copied whole, in pieces, so that memory does not grow with a line; only a line's first 255
// characters are compared with the entry. A Ctrl-Z ends the list.
IoError WriteListWithoutEntry(Program& program, TextFile& list, TextFile& copy) {
  const EntryMatch entry(program.files, program.View);
  program.entry_lines_held.clear();
  Text head;
  bool at_end = false;
  do {
    if (IoError error = list.PeekLine(&head)) return error;
    if (entry.Matches(head)) {
      program.entry_lines_held.push_back(head);
      if (IoError error = list.SkipLine()) return error;
      if (IoError error = list.AtEnd(&at_end)) return error;
      if (at_end) break;
      // The title, whatever it holds.
      if (IoError error = list.PeekLine(&head)) return error;
      program.entry_lines_held.push_back(head);
      if (IoError error = list.SkipLine()) return error;
    } else {
      if (IoError error = list.CopyLinesUpTo(copy, entry)) return error;
    }
    if (IoError error = list.AtEnd(&at_end)) return error;
  } while (!at_end);
  return kIoOk;
}

constexpr ListEdit kRemoveEntry = {HoldsAnEntry, WriteListWithoutEntry};

}  // namespace

void UninstallModule(Program& program) {
  Console& console = program.console;
  CheckGameSeesProgramDir(program);
  CheckEntryProgram(program);
  AskGameDir(program, "Path to VORN -> ");
  const UninstallOutcome outcome = RemoveEntry(program);
  console.Say("");
  if (outcome == UninstallOutcome::kListMissing) SayWhyListMissing(program);
  console.Say(UninstallMessage(outcome));
}

UninstallOutcome RemoveEntry(Program& program) {
  program.entry_lines_held.clear();
  if (!FileExists(program, program.View.list)) return UninstallOutcome::kListMissing;
  LockedList list(program);
  const bool removed = EditList(program, list, kRemoveEntry);
  list.Release();
  return removed ? UninstallOutcome::kRemoved : UninstallOutcome::kWasNotInstalled;
}

std::string_view UninstallMessage(UninstallOutcome outcome) {
  switch (outcome) {
    case UninstallOutcome::kRemoved:
      return "Beyond the Quarry has been removed!";
    case UninstallOutcome::kWasNotInstalled:
      return "Beyond the quarry was not installed!";
    case UninstallOutcome::kListMissing:
      break;
  }
  return "3rdparty.dat file NOT found in that path, function aborted!";
}

}  // namespace btq
