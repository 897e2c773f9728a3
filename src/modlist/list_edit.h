#pragma once

#include "files/text_file.h"
#include "modlist/locked_list.h"
#include "program/program.h"

namespace btq {

// What a command changes in the module list.
struct ListEdit {
  // Whether the list, read from its start, needs the change.
  bool (*needed)(Program& program, TextFile& list);
  // Writes the changed list to `copy`, reading the list from its start.
  IoError (*write)(Program& program, TextFile& list, TextFile& copy);
};

// Changes the locked list as `edit` says, unless it needs no change; whether it changed it. In a
// dry run (`program.dry_run`) it stops short of the copy, once the list is found to need the
// change and to allow it, and tells whether it would have changed it.
//
// The changed list is written to a copy of the run's own beside the file the list's name leads to
// (OwnCopy, BTQ?????.TMP), where only those who may replace the list anyway can touch it. The copy
// is made for its owner only, locked against other runs, given the list's owner, access list,
// extended attributes and permission bits before anything goes into it, synced, and renamed over
// the list in one step; then the directory is synced. So at every moment, a power cut included, the
// game has either its old list or the new one, and a link to the list stays a link.
//
// Just before the rename the list's name, through its whole chain of links, must still lead to
// the locked file, with one name, as large and as old as when the copy began; each copy reads the
// list only as far as it reached then. If not (another program wrote to the list or replaced it,
// or a link was re-pointed), the copy goes and the file the name leads to now is locked and
// looked at again; after three copies the program stops with access denied and leaves the list as
// it is. After the rename the list's name must name the copy, or the program stops with access
// denied. A read-only list, or one with more than one name (a hard link, which a rename would
// split from it), is refused with access denied before anything is written, and so is a list in a
// directory that would refuse the copy (CheckMayReplaceIn), with the error the system gives for
// it, in a dry run too. Any failure while the copy is there removes it before the program stops.
//
// A list mounted on its name (bind-mounted into a container) cannot be renamed over: its copy is
// written over it where it lies (WriteInPlace), by its owner or root only (anyone else is refused
// with access denied at once), as is any list with `program.in_place` (--in-place, for the host's
// side of such a mount). A replace in place that a kill or a power cut left half done beside the
// list's name is finished first (FinishCutInPlace), whichever way this run lands, unless in a dry
// run; what that found left over goes to `program.notes`.
bool EditList(Program& program, LockedList& list, const ListEdit& edit);

}  // namespace btq
