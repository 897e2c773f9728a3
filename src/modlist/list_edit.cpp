#include "modlist/list_edit.h"

#include <string>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/in_place.h"
#include "files/own_copy.h"
#include "files/path.h"
#include "files/replace_file.h"

namespace btq {
namespace {

// How many copies the list may outrun before the program gives up.
constexpr int kCopyAttempts = 3;
// How often the list may be renamed over right after its lock before the program gives up.
constexpr int kRenamedOverAttempts = 8;

// For a list mounted on its name, which is written where it lies: refuses a user who is neither
// its owner nor root, as a replace cut short there is finished by the next run only from a copy
// of one of those; then finishes such a replace, unless in a dry run. Whether it did.
bool FinishedCutReplace(Program& program, LockedList& list, const FileIdentity& seen) {
  if (!seen.ours) {
    StopWithRuntimeError(NoteRefusal(
        kAccessDenied, list.path(),
        "mounted on its name, so written where it lies, which only its owner or root may do"));
  }
  bool finished = false;
  if (!program.dry_run) {
    IoCheck(FinishCutInPlace(program.files, list.path(), list.file().file(), &finished));
  }
  return finished;
}

}  // namespace

bool EditList(Program& program, LockedList& list, const ListEdit& edit) {
  CheckProgramDirStillThere(program);
  int renamed_over = 0;
  for (int attempt = 1;; ++attempt) {
    // Each look after the first is at the file the list's name leads to now.
    if (attempt > 1 || renamed_over > 0) list.Relock();
    const FileIdentity seen = list.Identity();
    // Another file was renamed over the list right after its lock: the locked one has no name
    // left. The list is the new one, locked and looked at anew; that is no copy outrun.
    if (seen.links == 0) {
      if (++renamed_over == kRenamedOverAttempts) {
        StopWithRuntimeError(
            NoteFailure(kAccessDenied, list.path(), "replaced by another program again and again"));
      }
      --attempt;
      continue;
    }
    const FileInfo info = list.Describe();
    // The list was mended: it is looked at anew.
    if (info.mount_point && FinishedCutReplace(program, list, seen)) {
      --attempt;
      continue;
    }
    if (!edit.needed(program, list.ReadFromStart(seen.size))) return false;
    if (info.immutable || info.append_only) {
      StopWithRuntimeError(
          NoteFailure(kAccessDenied, list.path(),
                      info.immutable ? "immutable (chattr +i)" : "append-only (chattr +a)"));
    }
    // The user protected the list: a system with read-only files refuses to change it whoever
    // runs the program.
    if (info.read_only) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(), "read-only"));
    }
    // A rename would give the new list to this name only; the others would keep the old one.
    if (seen.links != 1) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(),
                                       "has more than one name; share it by a symbolic link"));
    }
    // Everything but the change has been done.
    if (program.dry_run) return true;

    ReplaceSteps steps;
    const std::string directory = DirectoryOf(list.path());
    steps.make_copy = [&](TextFile& copy) {
      return MakeOwnCopy(program.files, copy, directory,
                         info.mount_point ? InPlaceCopyNames(program.files, directory)
                                          : CopyNameSource(RandomCopyName));
    };
    steps.open_target = &list.file().file();
    steps.write = [&](TextFile& copy) {
      if (IoError error = list.file().Rewind(seen.size)) return error;
      return edit.write(program, list.file(), copy);
    };
    steps.check = [&](bool* as_seen) { return list.StillAsSeen(seen, as_seen); };
    steps.before_rename = [&] { return list.ReadyForReplacement(); };
    // Closed before the rename, the finished copy could be taken for a leftover and removed by
    // another run before it lands.
    steps.keep_open_until_replaced = true;
    steps.check_name_after_rename = true;
    steps.in_place = info.mount_point;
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
