#include "modlist/module_list.h"

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/text_file.h"

namespace btq {
namespace {

// A game directory such as "C:\BBS\VORN" is the game's name for a folder of the host, which only
// the emulator's drives tell.
constexpr char kDosPathHint[] =
    "; the game directory looks like a DOS path: give the emulator's drives with --drive "
    "D:=FOLDER or --dosbox-conf FILE";

}  // namespace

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

std::string MissingListReason(const GameView& view, std::string_view typed, bool* hinted) {
  const bool dos_path = view.map.empty() && LooksLikeDosPath(typed);
  if (hinted != nullptr) *hinted = dos_path;
  return std::string("no such file") + (dos_path ? kDosPathHint : "");
}

void SayWhyListMissing(Program& program) {
  bool hinted = false;
  // The menu's game directory is as typed, the separator added.
  const std::string reason = MissingListReason(program.View, program.View.GameDir, &hinted);
  if (hinted) program.console.Say(FailureLine(program.View.list, reason));
}

bool HeldEntriesScan::Visit(std::string_view head, const LineShape&) {
  ++line_;
  if (title_next_) {
    title_next_ = false;
    held_->back().lines.emplace_back(head);
    return !first_only_;
  }
  if (entry_.Matches(head)) {
    held_->push_back({line_, {Text(head)}});
    title_next_ = true;
  }
  return true;
}

IoError ReadHeldEntries(Program& program, TextFile& list, bool first_only,
                        std::vector<HeldEntry>* held) {
  const EntryMatch entry(program.files, program.View);
  held->clear();
  HeldEntriesScan scan(entry, first_only, held);
  return list.ScanLines(scan);
}

bool KeepHeldLines(Program& program, const std::vector<HeldEntry>& held) {
  program.entry_lines_held.clear();
  for (const HeldEntry& entry : held) {
    for (const Text& line : entry.lines) program.entry_lines_held.push_back(line);
  }
  return !held.empty();
}

bool IsInstalled(Program& program, TextFile& list, bool first_only) {
  std::vector<HeldEntry> held;
  IoCheck(ReadHeldEntries(program, list, first_only, &held));
  return KeepHeldLines(program, held);
}

}  // namespace btq
