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

bool IsInstalled(Program& program, TextFile& list) {
  bool found = false;
  IoCheck(list.FindLine(EntryMatch(program.files, program.View), &found));
  return found;
}

namespace {

// This module's entry test that counts the lines it is asked about: the list's scan asks it of
// each line once, in order, up to the one it matches.
class CountedEntryMatch final : public LineTest {
 public:
  explicit CountedEntryMatch(const EntryMatch& entry) : entry_(entry) {}
  bool Matches(std::string_view head) const override {
    ++looked_at_;
    return entry_.Matches(head);
  }
  std::size_t looked_at() const { return looked_at_; }

 private:
  const EntryMatch& entry_;
  mutable std::size_t looked_at_ = 0;
};

}  // namespace

IoError ReadHeldEntries(Program& program, TextFile& list, bool first_only,
                        std::vector<HeldEntry>* held) {
  const EntryMatch entry(program.files, program.View);
  // The lines between entries are passed over in the read buffer, as a list of a million lines
  // is looked through at every Install and Uninstall; only an entry's own lines are taken out.
  const CountedEntryMatch counted(entry);
  std::size_t titles = 0;  // the lines taken as titles, which the scan is not asked about
  held->clear();
  for (;;) {
    bool found = false;
    if (IoError error = list.FindLine(counted, &found)) return error;
    if (!found) return kIoOk;
    HeldEntry one{counted.looked_at() + titles, {}};
    Text head;
    if (IoError error = list.PeekLine(&head)) return error;
    if (IoError error = list.SkipLine()) return error;
    one.lines.push_back(head);
    bool at_end = false;
    if (IoError error = list.AtEnd(&at_end)) return error;
    // The line after it is its title, as Uninstall takes it, and no entry of its own.
    if (!at_end) {
      if (IoError error = list.PeekLine(&head)) return error;
      if (IoError error = list.SkipLine()) return error;
      ++titles;
      one.lines.push_back(head);
    }
    held->push_back(std::move(one));
    if (first_only || at_end) return kIoOk;
  }
}

bool LookForEntries(Program& program, TextFile& list, bool first_only) {
  std::vector<HeldEntry> held;
  IoCheck(ReadHeldEntries(program, list, first_only, &held));
  program.entry_lines_held.clear();
  for (const HeldEntry& entry : held) {
    for (const Text& line : entry.lines) program.entry_lines_held.push_back(line);
  }
  return !held.empty();
}

}  // namespace btq
