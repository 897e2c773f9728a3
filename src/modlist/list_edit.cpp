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

// The locked list as a copy of it begins: how it was seen, what it is, and whether it is written
// where it lies, through a marker, as no rename can replace a list mounted on its name, and as
// --in-place asks.
struct ListLook {
  FileIdentity seen;
  FileInfo info;
  bool in_place = false;
};

// For a list written where it lies: refuses a user who is neither its owner nor root, as a
// replace cut short there is finished by the next run only from a copy of one of those. Then, for
// any list, finishes a replace in place that a kill or a power cut left beside this name, unless
// in a dry run: so a list that another run wrote where it lies is whole again before it is read,
// however this run lands its own change. Whether it did.
bool FinishedCutReplace(Program& program, LockedList& list, const ListLook& look) {
  if (look.in_place && !look.seen.ours) {
    StopWithRuntimeError(
        NoteRefusal(kAccessDenied, list.path(),
                    look.info.mount_point
                        ? "mounted on its name, so written where it lies, which only its owner "
                          "or root may do"
                        : "written where it lies (--in-place), which only its owner or root may "
                          "do"));
  }
  bool finished = false;
  if (!program.dry_run) {
    IoCheck(FinishCutInPlace(program.files, list.path(), list.file().file(), &finished,
                             &program.notes));
  }
  return finished;
}

// Looks at the locked list until the locked file has a name; first at the file the list's name
// leads to now, if `relock`. `*renamed_over` counts, over the whole edit, the times another file
// was renamed over the list right after its lock.
ListLook LookAtList(const Program& program, LockedList& list, bool relock, int* renamed_over) {
  for (;;) {
    if (relock || *renamed_over > 0) list.Relock();
    ListLook look;
    look.seen = list.Identity();
    // The locked file has no name left: the list is the new one, locked and looked at anew; that
    // is no copy outrun.
    if (look.seen.links == 0) {
      if (++*renamed_over == kRenamedOverAttempts) {
        StopWithRuntimeError(
            NoteFailure(kAccessDenied, list.path(), "replaced by another program again and again"));
      }
      continue;
    }
    look.info = list.Describe();
    look.in_place = look.info.mount_point || program.in_place;
    return look;
  }
}

// What keeps the list from being changed, each refused with access denied before anything is
// written, in this order.
struct Refusal {
  bool (*applies)(const ListLook& look);
  const char* cause;
};
constexpr Refusal kRefusals[] = {
    {[](const ListLook& look) { return look.info.immutable; }, "immutable (chattr +i)"},
    {[](const ListLook& look) { return look.info.append_only; }, "append-only (chattr +a)"},
    // The user protected the list: a system with read-only files refuses to change it whoever
    // runs the program.
    {[](const ListLook& look) { return look.info.read_only; }, "read-only"},
    // A rename would give the new list to this name only; the others would keep the old one.
    {[](const ListLook& look) { return look.seen.links != 1; },
     "has more than one name; share it by a symbolic link"},
};

// Then the directory where the copy (and for a list written where it lies, the marker) would be
// made: one that would refuse it stops the command now, and its dry run, naming the directory.
void RefuseUnchangeable(FileSystem& files, LockedList& list, const ListLook& look) {
  for (const Refusal& refusal : kRefusals) {
    if (refusal.applies(look)) {
      StopWithRuntimeError(NoteFailure(kAccessDenied, list.path(), refusal.cause));
    }
  }
  IoCheck(files.CheckMayReplaceIn(DirectoryOf(list.path())));
}

// The list as `edit` changes it, from the locked list as it was seen: what each way of landing
// writes to its copy.
struct ChangedList {
  Program& program;
  LockedList& list;
  const ListEdit& edit;
  FileIdentity seen;

  // Writes it to `copy` and syncs it; `*as_seen` tells whether the list's name still leads to the
  // list as it was seen, without which the copy is not wanted.
  IoError WriteTo(TextFile& copy, bool* as_seen) const {
    if (IoError error = list.file().Rewind(seen.size)) return error;
    if (IoError error = edit.write(program, list.file(), copy)) return error;
    if (IoError error = copy.Sync()) return error;
    return list.StillAsSeen(seen, as_seen);
  }
};

// Replaces the list by its changed copy renamed over it; `*replaced` tells whether it did.
IoError RenameChangedCopy(FileSystem& files, const ChangedList& changed, bool* replaced) {
  LockedList& list = changed.list;
  OwnCopy copy(files);
  if (IoError error = copy.Make(DirectoryOf(list.path()))) return error;
  if (IoError error = copy.file().CopyAttributes(list.file().file())) return error;
  if (IoError error = changed.WriteTo(copy, replaced)) return error;
  if (!*replaced) return kIoOk;
  if (IoError error = list.ReadyForReplacement()) return error;
  return RenameOver(files, copy, list.path());
}

// Replaces the list, mounted on its name or asked to be written so, by its changed copy written
// over it where it lies; `*replaced` tells whether it did.
IoError WriteChangedInPlace(FileSystem& files, const ChangedList& changed, bool* replaced) {
  LockedList& list = changed.list;
  const std::string directory = DirectoryOf(list.path());
  OwnCopy copy(files);
  if (IoError error = copy.Make(directory, InPlaceCopyNames(files, directory))) return error;
  if (IoError error = changed.WriteTo(copy, replaced)) return error;
  if (!*replaced) return kIoOk;
  return WriteInPlace(files, copy, list.path(), list.file().file());
}

// Replaces the list by a copy changed as `edit` says. Whether it did: not when the list changed
// while it was copied, and then the copy is gone and the list as it was.
bool ReplacedList(Program& program, LockedList& list, const ListEdit& edit, const ListLook& look) {
  const ChangedList changed{program, list, edit, look.seen};
  bool replaced = false;
  const IoError error = look.in_place ? WriteChangedInPlace(program.files, changed, &replaced)
                                      : RenameChangedCopy(program.files, changed, &replaced);
  IoCheck(error);
  return replaced;
}

}  // namespace

bool EditList(Program& program, LockedList& list, const ListEdit& edit) {
  CheckProgramDirStillThere(program);
  int renamed_over = 0;
  for (int copies = 1;; ++copies) {
    // Each look after the first is at the file the list's name leads to now.
    // A list that was mended is looked at anew.
    ListLook look;
    do {
      look = LookAtList(program, list, copies > 1, &renamed_over);
    } while (FinishedCutReplace(program, list, look));
    if (!edit.needed(program, list.ReadFromStart(look.seen.size))) return false;
    RefuseUnchangeable(program.files, list, look);
    // Everything but the change has been done.
    if (program.dry_run) return true;
    if (ReplacedList(program, list, edit, look)) return true;
    if (copies == kCopyAttempts) {
      StopWithRuntimeError(
          NoteFailure(kAccessDenied, list.path(), "changed by another program while copied"));
    }
  }
}

}  // namespace btq
