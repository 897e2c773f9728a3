#include "modlist/list_edit.h"

#include <optional>
#include <string>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/locked_file.h"
#include "files/path.h"

namespace btq {
namespace {

constexpr char kCopyName[] = "3rdparty.tmp";

// How many copies the list may outrun before the program gives up.
constexpr int kCopyAttempts = 3;

// The copy of the list beside it, from its making to its rename or its removal. Any failure
// meanwhile removes it before the program stops: nothing of this run stays in the game's
// directory.
class ListCopy {
 public:
  ListCopy(Program& program, const std::string& list_path)
      : files_(program.files), file_(program.files) {
    IoCheck(OpenLocked(files_, file_, DirectoryOf(list_path) + kCopyName, LockedOpen::kOwnCopy,
                       program.lock_waiter));
  }
  ListCopy(const ListCopy&) = delete;
  ListCopy& operator=(const ListCopy&) = delete;

  TextFile& file() { return file_; }

  // Stops the program with `error` if it is one, removing the copy first.
  void Check(IoError error) {
    if (error == kIoOk) return;
    Remove();
    StopWithRuntimeError(error);
  }

  // Removes the copy, which no longer matches the list.
  void Remove() {
    // The first failure is the one reported; a copy left behind is emptied by the next run.
    const KeepFailureNote keep;
    static_cast<void>(files_.Remove(file_.name()));
    static_cast<void>(file_.Close());
  }

  // Renames the copy over the list and checks that the list's name then names it; the copy is
  // the list from then on.
  void RenameOver(LockedList& list) {
    FileIdentity written;
    Check(file_.Identify(&written));
    Check(list.ReadyForReplacement());
    Check(file_.Rename(list.path()));
    FileIdentity named;
    const IoError error = files_.IdentifyName(list.path(), &named);
    // Another file renamed over it at once: the game has that one, not the edited list.
    if (error == kIoOk && !named.SameFile(written)) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(),
                                       "another file took its name right after the rename"));
    }
    IoCheck(error);
    IoCheck(files_.SyncDirectory(DirectoryOf(list.path())));
    IoCheck(file_.Close());
  }

 private:
  FileSystem& files_;
  // A stop for memory while the copy exists would leave it behind; it waits until the copy is
  // renamed or removed.
  OutOfMemoryHold hold_;
  TextFile file_;
};

}  // namespace

bool EditList(Program& program, LockedList& list, const ListEdit& edit) {
  CheckProgramDir(program);
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) list.Relock();
    const FileIdentity seen = list.Identity();
    if (!edit.needed(program, list.ReadFromStart(seen.size))) return false;
    // The user protected the list: a system with read-only files refuses to change it whoever
    // runs the program.
    if (list.Describe().read_only) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(), "read-only"));
    }
    // A rename would give the new list to this name only; the others would keep the old one.
    if (seen.links != 1) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(),
                                       "has more than one name; share it by a symbolic link"));
    }
    // Everything but the change has been done.
    if (program.dry_run) return true;

    ListCopy copy(program, list.path());
    copy.Check(copy.file().CopyAttributes(list.file()));
    copy.Check(list.file().Rewind(seen.size));
    copy.Check(edit.write(program, list.file(), copy.file()));
    copy.Check(copy.file().Sync());
    bool as_seen = false;
    copy.Check(list.StillAsSeen(seen, &as_seen));
    if (as_seen) {
      copy.RenameOver(list);
      return true;
    }
    copy.Remove();
    // The list is as it was; the copy is gone.
    if (attempt == kCopyAttempts) {
      StopWithRuntimeError(
          NoteFailure(kAccessDenied, list.path(), "changed by another program while copied"));
    }
  }
}

}  // namespace btq
