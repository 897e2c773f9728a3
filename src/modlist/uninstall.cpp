#include "modlist/uninstall.h"

#include <optional>
#include <string>

#include "base/failure_note.h"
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

// Puts `replacement`, closed or open, in the list's place with one rename.
IoError RenameOverList(LockedList& list, TextFile& replacement) {
  list.ReadyForReplacement();
  return replacement.Rename(list.path());
}

// The copy brought beside the list when the program directory lies on another file system, so
// that the last step is still one rename. Opened the first time it is needed and filled anew for
// every copy. Any failure while it is there removes it before the program stops: nothing of this
// run stays in the game's directory.
class NearCopy {
 public:
  NearCopy(FileSystem& files, LockWaiter* lock_waiter)
      : files_(files), lock_waiter_(lock_waiter), file_(files) {}

  bool IsOpen() const { return file_.IsOpen(); }

  // Makes it beside the list, locked, with the list's attributes.
  void Open(const LockedList& list, const FileInfo& list_info) {
    hold_.emplace();
    IoCheck(OpenLocked(files_, file_, DirectoryOf(list.path()) + kNearCopyName,
                       LockedOpen::kOwnCopy, lock_waiter_));
    Check(file_.CopyAttributes(list_info));
  }

  // Fills it with the finished copy, line by line, which reproduces it byte for byte, and makes
  // it durable.
  void Fill(bool first_time, const std::string& copy_name) {
    if (!first_time) Check(file_.Empty());
    Check(CopyLines(files_, copy_name, file_));
    Check(file_.Sync());
  }

  // Renames it over the list, unless the list has changed since `seen`; whether it did.
  bool MoveOver(LockedList& list, const FileIdentity& seen) {
    bool unchanged = false;
    Check(list.UnchangedSince(seen, &unchanged));
    if (!unchanged) return false;
    Check(RenameOverList(list, file_));
    IoCheck(file_.Close());
    return true;
  }

  // Stops the program with `error`, removing the copy first if it is there.
  [[noreturn]] void Stop(IoError error) {
    if (file_.IsOpen()) {
      const KeepFailureNote keep;
      static_cast<void>(files_.Remove(file_.name()));
    }
    StopWithRuntimeError(error);
  }

 private:
  void Check(IoError error) {
    if (error != kIoOk) Stop(error);
  }

  FileSystem& files_;
  LockWaiter* const lock_waiter_;
  // A stop for memory while the copy exists would leave it in the game's directory; it waits
  // until the copy is renamed or removed.
  std::optional<OutOfMemoryHold> hold_;
  TextFile file_;
};

// Puts the finished copy in the list's place, unless the list has changed since `seen`; whether
// it did. From another file system the copy is first brought beside the list.
bool MoveOver(LockedList& list, const FileIdentity& seen, TextFile& copy, NearCopy& near,
              const FileInfo& list_info) {
  bool first_near_copy = false;
  if (!near.IsOpen()) {
    bool unchanged = false;
    IoCheck(list.UnchangedSince(seen, &unchanged));
    if (!unchanged) return false;
    const IoError renamed = RenameOverList(list, copy);
    if (renamed != kNotSameDevice) {
      IoCheck(renamed);
      return true;
    }
    list.FollowRename();
    near.Open(list, list_info);
    first_near_copy = true;
  }
  near.Fill(first_near_copy, copy.name());
  return near.MoveOver(list, seen);
}

// Puts a copy of the list without the entry in the list's place with one rename. The copy stays
// open and locked until it has replaced the list, so that no other run can empty it meanwhile.
// When another program has changed the list by the time the copy is done, the copy is made again
// from the start; after kCopyAttempts changed copies the program stops with access denied and
// leaves the list as it is.
void ReplaceList(Program& program, LockedList& list, TextFile& copy, const FileInfo& list_info) {
  NearCopy near(program.files, program.lock_waiter);
  for (int attempt = 1;; ++attempt) {
    const FileIdentity seen = list.Identity();
    if (attempt > 1) IoCheck(copy.Empty());
    CopyListWithoutEntry(program, copy);
    IoCheck(copy.Sync());
    if (MoveOver(list, seen, copy, near, list_info)) break;
    // The list is untouched; nothing of this run stays in the game's directory.
    if (attempt == kCopyAttempts) {
      near.Stop(NoteFailure(kAccessDenied, list.path(), "changed by another program while copied"));
    }
    list.FollowRename();
  }
  IoCheck(program.files.SyncDirectory(DirectoryOf(list.path())));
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
  IoCheck(OpenLocked(program.files, copy, program.ProgramDir + kCopyName, LockedOpen::kOwnCopy,
                     program.lock_waiter));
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
