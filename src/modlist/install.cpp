#include "modlist/install.h"

#include <string>
#include <vector>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/list_edit.h"
#include "modlist/list_reading.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

// What puts the entry out of step, by its line, in check's words, and how to mend it.
std::string OutOfStepReason(const LineMisread& misread) {
  return "line " + std::to_string(misread.line) + ": " + MisreadWords(misread) + "; " +
         std::string(HowToMend(misread.kind)) + ", then install again";
}

// Hands each line to two scans, for as long as either wants more: the list is read once for
// both, as it may hold a million lines.
class BothScans final : public LineVisitor {
 public:
  BothScans(LineVisitor& first, LineVisitor& second) : first_(first), second_(second) {}
  bool Visit(std::string_view head, const LineShape& shape) override {
    if (first_wants_) first_wants_ = first_.Visit(head, shape);
    if (second_wants_) second_wants_ = second_.Visit(head, shape);
    return first_wants_ || second_wants_;
  }

 private:
  LineVisitor& first_;
  LineVisitor& second_;
  bool first_wants_ = true;
  bool second_wants_ = true;
};

// Whether the list lacks an entry of this module (those it holds are kept, as IsInstalled
// keeps them) and the game would read one added to it in step. Where the entry goes, or why it
// would be out of step, is kept for the write and the report.
bool NotInstalledAndInStep(Program& program, TextFile& list) {
  const EntryMatch entry(program.files, program.View);
  std::vector<HeldEntry> held;
  HeldEntriesScan entries(entry, false, &held);
  EntryPlace place;
  EntryPlaceScan place_scan(&place);
  BothScans both(entries, place_scan);
  IoCheck(list.ScanLines(both));
  if (KeepHeldLines(program, held)) return false;
  place_scan.End();
  program.entry_data_kept = place.data_kept;
  if (place.misread) program.entry_out_of_step = OutOfStepReason(*place.misread);
  return !place.misread;
}

// The list as it is up to its first Ctrl-Z, byte for byte, but for empty lines at its very end,
// and the entry after it on a line of its own: a last line without a line end keeps its text and
// gets one.
IoError WriteListWithEntry(Program& program, TextFile& list, TextFile& copy) {
  bool mid_line = false;
  if (IoError error = list.CopyData(copy, program.entry_data_kept, &mid_line)) return error;
  if (mid_line) {
    if (IoError error = copy.WriteLine("")) return error;
  }
  if (IoError error = copy.WriteLine(EntryCommand(program.View))) return error;
  return copy.WriteLine(EntryTitle());
}

constexpr ListEdit kAddEntry = {NotInstalledAndInStep, WriteListWithEntry};

}  // namespace

void InstallModule(Program& program) {
  Console& console = program.console;
  CheckGameSeesProgramDir(program);
  CheckModuleDirectory(program);
  CheckEntryProgram(program);
  console.Say("");
  AskGameDir(program, "Path to VORN? -> ");
  const InstallOutcome outcome = InstallEntry(program);
  console.Say("");
  if (outcome == InstallOutcome::kListMissing) SayWhyListMissing(program);
  if (outcome == InstallOutcome::kOutOfStep) {
    console.Say(FailureLine(program.View.list, program.entry_out_of_step));
  }
  console.Say(InstallMessage(outcome));
}

InstallOutcome InstallEntry(Program& program) {
  program.entry_lines_held.clear();
  program.entry_out_of_step.clear();
  if (!FileExists(program, program.View.list)) return InstallOutcome::kListMissing;
  if (!EntryFits(program.View)) return InstallOutcome::kEntryTooLong;
  LockedList list(program);
  const bool installed = EditList(program, list, kAddEntry);
  list.Release();
  if (installed) return InstallOutcome::kInstalled;
  return program.entry_out_of_step.empty() ? InstallOutcome::kAlreadyInstalled
                                           : InstallOutcome::kOutOfStep;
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
