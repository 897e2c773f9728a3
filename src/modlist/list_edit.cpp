#include "modlist/list_edit.h"

#include <string>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/locked_file.h"
#include "files/path.h"
#include "files/replace_file.h"

namespace btq {
namespace {

constexpr char kCopyName[] = "3rdparty.tmp";

// How many copies the list may outrun before the program gives up.
constexpr int kCopyAttempts = 3;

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

    ReplaceSteps steps;
    steps.make_copy = [&](TextFile& copy) {
      return OpenLocked(program.files, copy, DirectoryOf(list.path()) + kCopyName,
                        LockedOpen::kOwnCopy, program.lock_waiter);
    };
    steps.open_target = &list.file().file();
    steps.write = [&](TextFile& copy) {
      if (IoError error = list.file().Rewind(seen.size)) return error;
      return edit.write(program, list.file(), copy);
    };
    steps.check = [&](bool* as_seen) { return list.StillAsSeen(seen, as_seen); };
    steps.before_rename = [&] { return list.ReadyForReplacement(); };
    // Closed before the rename, the finished copy could be locked and emptied by another run
    // before it lands.
    steps.keep_open_until_replaced = true;
    steps.check_name_after_rename = true;
    bool replaced = false;
    IoCheck(ReplaceFile(program.files, list.path(), steps, &replaced));
    if (replaced) return true;
    // The list is as it was; the copy is gone.
    if (attempt == kCopyAttempts) {
      StopWithRuntimeError(
          NoteFailure(kAccessDenied, list.path(), "changed by another program while copied"));
    }
  }
}

}  // namespace btq
