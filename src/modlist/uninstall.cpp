#include "modlist/uninstall.h"

#include <optional>
#include <string>

#include "base/stop.h"
#include "files/locked_file.h"
#include "files/path.h"
#include "files/text_file.h"
#include "modlist/locked_list.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

constexpr char kCopyName[] = "3rdparty.tmp";
// Where the copy is brought when the program directory lies on another file system: beside the
// list, so that the last step is still a rename. A name of its own, so that it can never be the
// copy it is read from.
constexpr char kNearCopyName[] = "3rdparty.new";

// How often the list may be found changed by another program before the copy is given up.
constexpr int kCopyAttempts = 3;

// Copies the list into `copy` without the entry's lines. Lines are copied whole, in pieces, so
// that memory does not grow with a line; only a line's first 255 characters are compared with the
// entry. A Ctrl-Z ends the list.
void CopyListWithoutEntry(Program& program, TextFile& copy) {
  const Text entry = EntryCommand(program);
  TextFile list(program.files);
  IoCheck(list.OpenRead(ModuleListPath(program)));
  Text head;
  bool at_end = false;
  do {
    IoCheck(list.PeekLine(&head));
    if (head == entry) {
      IoCheck(list.SkipLine());
      IoCheck(list.SkipLine());  // the title, whatever it holds
    } else {
      IoCheck(list.CopyLinesUpTo(copy, entry));
    }
    IoCheck(list.AtEnd(&at_end));
  } while (!at_end);
  IoCheck(list.Close());
}

// Copies the finished copy line by line, which reproduces it byte for byte.
IoError CopyLines(FileSystem& files, const std::string& from_name, TextFile& to) {
  TextFile from(files);
  if (IoError error = from.OpenRead(from_name)) return error;
  for (bool at_end = false;;) {
    if (IoError error = from.AtEnd(&at_end)) return error;
    if (at_end) break;
    if (IoError error = from.CopyLine(to)) return error;
  }
  return from.Close();
}

// The list's directory, where a replacement must lie for its last step to be one rename.
std::string ListDirectory(const LockedList& list) { return DirectoryOf(list.path()); }

// The copy brought beside the list when the program directory lies on another file system.
struct NearCopy {
  explicit NearCopy(FileSystem& files) : file(files) {}
  // A stop for memory while it exists would leave it in the game's directory; it waits until the
  // copy is renamed or removed.
  std::optional<OutOfMemoryHold> hold;
  TextFile file;
};

// Moves the finished copy over the list, unless the list has changed since `seen`. From another
// file system the copy is first copied into `near_copy` beside the list, opened here the first
// time. Tells in `replaced` whether the list was replaced.
IoError MoveOver(Program& program, LockedList& list, const FileIdentity& seen, TextFile& copy,
                 NearCopy& near, const FileInfo& list_info, bool* replaced) {
  TextFile& near_copy = near.file;
  *replaced = false;
  bool unchanged = false;
  if (!near_copy.IsOpen()) {
    IoCheck(list.UnchangedSince(seen, &unchanged));
    if (!unchanged) return kIoOk;
    list.ReadyForReplacement();
    const IoError renamed = copy.Rename(list.path());
    if (renamed != kNotSameDevice) {
      IoCheck(renamed);
      *replaced = true;
      return kIoOk;
    }
    list.FollowRename();
    near.hold.emplace();
    IoCheck(OpenLocked(program.files, near_copy, ListDirectory(list) + kNearCopyName,
                       LockedOpen::kOwnCopy));
    if (IoError error = near_copy.CopyAttributes(list_info)) return error;
  } else {
    if (IoError error = near_copy.Empty()) return error;
  }
  if (IoError error = CopyLines(program.files, copy.name(), near_copy)) return error;
  if (IoError error = near_copy.Sync()) return error;
  if (IoError error = list.UnchangedSince(seen, &unchanged)) return error;
  if (!unchanged) return kIoOk;
  list.ReadyForReplacement();
  if (IoError error = near_copy.Rename(list.path())) return error;
  *replaced = true;
  return near_copy.Close();
}

// Puts a copy of the list without the entry in the list's place with one rename. The copy stays
// open and locked until it has replaced the list, so that no other run can empty it meanwhile.
// When another program has changed the list by the time the copy is done, the copy is made again
// from the start; after kCopyAttempts changed copies the program stops with access denied and
// leaves the list as it is.
void ReplaceList(Program& program, LockedList& list, TextFile& copy, const FileInfo& list_info) {
  NearCopy near(program.files);
  for (int attempt = 1;; ++attempt) {
    const FileIdentity seen = list.Identity();
    if (attempt > 1) IoCheck(copy.Empty());
    CopyListWithoutEntry(program, copy);
    IoCheck(copy.Sync());
    bool replaced = false;
    const IoError error = MoveOver(program, list, seen, copy, near, list_info, &replaced);
    if (replaced) {
      IoCheck(error);
      break;
    }
    if (error != kIoOk || attempt == kCopyAttempts) {
      // The list is untouched; nothing of this run stays in the game's directory. The first
      // failure is the one reported.
      if (near.file.IsOpen()) static_cast<void>(program.files.Remove(near.file.name()));
      StopWithRuntimeError(error != kIoOk ? error : kAccessDenied);
    }
    list.FollowRename();
  }
  IoCheck(program.files.SyncDirectory(ListDirectory(list)));
  // From another file system the copy in the program directory is no longer needed.
  if (copy.name() != list.path()) IoCheck(copy.Erase());
  IoCheck(copy.Close());
}

}  // namespace

void UninstallModule(Program& program) {
  Console& console = program.console;
  AskGameDir(program, "Path to VORN -> ");
  const UninstallOutcome outcome = RemoveEntry(program);
  console.Say("");
  console.Say(UninstallMessage(outcome));
}

UninstallOutcome RemoveEntry(Program& program) {
  if (!FileExists(program, ModuleListPath(program))) return UninstallOutcome::kListMissing;
  LockedList list(program);
  if (!IsInstalled(program)) {
    list.Release();
    return UninstallOutcome::kWasNotInstalled;
  }
  const FileInfo list_info = InspectListForWriting(program);
  TextFile copy(program.files);
  // A copy of the program's own: locked against other runs, never a planted link or another
  // file's second name.
  IoCheck(OpenLocked(program.files, copy, program.ProgramDir + kCopyName, LockedOpen::kOwnCopy));
  IoCheck(copy.CopyAttributes(list_info));
  ReplaceList(program, list, copy, list_info);
  list.Release();
  return UninstallOutcome::kRemoved;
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
