#include "modlist/install.h"

#include <optional>
#include <string>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/list_edit.h"
#include "modlist/list_reading.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

// Where the entry goes in the list, read from its start, which has been read once already.
EntryPlace PlaceOfEntry(TextFile& list) {
  EntryPlace place;
  IoCheck(list.Restart());
  IoCheck(FindEntryPlace(list, &place));
  return place;
}

// Whether the list lacks an entry of this module (LookForEntries keeps those it holds) and the
// game would read one added to it in step.
bool NotInstalledAndInStep(Program& program, TextFile& list) {
  return !LookForEntries(program, list) && !PlaceOfEntry(list).misread;
}

// The list as it is up to its first Ctrl-Z, byte for byte, but for empty lines at its very end,
// and the entry after it on a line of its own: a last line without a line end keeps its text and
// gets one.
IoError WriteListWithEntry(Program& program, TextFile& list, TextFile& copy) {
  EntryPlace place;
  if (IoError error = FindEntryPlace(list, &place)) return error;
  if (IoError error = list.Restart()) return error;
  bool mid_line = false;
  if (IoError error = list.CopyData(copy, place.data_kept, &mid_line)) return error;
  if (mid_line) {
    if (IoError error = copy.WriteLine("")) return error;
  }
  if (IoError error = copy.WriteLine(EntryCommand(program.View))) return error;
  return copy.WriteLine(EntryTitle());
}

constexpr ListEdit kAddEntry = {NotInstalledAndInStep, WriteListWithEntry};

// What put the entry out of step, by its line, in check's words, and how to mend it.
std::string OutOfStepReason(const LineMisread& misread) {
  return "line " + std::to_string(misread.line) + ": " + MisreadWords(misread) + "; " +
         std::string(HowToMend(misread.kind)) + ", then install again";
}

}  // namespace

void InstallModule(Program& program) {
  Console& console = program.console;
  CheckGameSeesProgramDir(program);
  CheckModuleDirectory(program);
  CheckEntryProgram(program);
  console.Say("");
  AskGameDir(program, "Path to VORN? -> ");
  std::string why;
  const InstallOutcome outcome = InstallEntry(program, &why);
  console.Say("");
  if (outcome == InstallOutcome::kListMissing) SayWhyListMissing(program);
  if (!why.empty()) console.Say(FailureLine(program.View.list, why));
  console.Say(InstallMessage(outcome));
}

InstallOutcome InstallEntry(Program& program, std::string* why_out_of_step) {
  program.entry_lines_held.clear();
  if (!FileExists(program, program.View.list)) return InstallOutcome::kListMissing;
  if (!EntryFits(program.View)) return InstallOutcome::kEntryTooLong;
  LockedList list(program);
  InstallOutcome outcome = InstallOutcome::kInstalled;
  if (!EditList(program, list, kAddEntry)) {
    // Kept out by an entry there, or else by what the list, as the edit last found it, would
    // put out of step.
    const std::optional<LineMisread> misread =
        program.entry_lines_held.empty() ? PlaceOfEntry(list.file()).misread : std::nullopt;
    outcome = misread ? InstallOutcome::kOutOfStep : InstallOutcome::kAlreadyInstalled;
    if (misread && why_out_of_step) *why_out_of_step = OutOfStepReason(*misread);
  }
  list.Release();
  return outcome;
}

std::string_view InstallMessage(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kInstalled:
      return "Beyond the quarry is now installed!";
    case InstallOutcome::kAlreadyInstalled:
      return "Beyond the Quarry is already installed!";
    case InstallOutcome::kEntryTooLong:
      return "Entry longer than 255 characters, igm NOT installed!";
    case InstallOutcome::kOutOfStep:
      return "Entry would be read out of step, igm NOT installed!";
    case InstallOutcome::kListMissing:
      break;
  }
  return "3rdplayer.dat file NOT found, igm NOT installed!";
}

}  // namespace btq
