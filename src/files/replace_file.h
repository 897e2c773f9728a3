#pragma once

#include <functional>
#include <string>

#include "base/io_error.h"
#include "files/file_system.h"
#include "files/text_file.h"

namespace btq {

// How ReplaceFile makes its copy and what it checks: what its callers differ in.
struct ReplaceSteps {
  // Makes the copy beside the target, open for writing: under its name, with its first mode,
  // and whatever else its maker checks. A failure leaves nothing behind.
  std::function<IoError(TextFile& copy)> make_copy;
  // What the copy takes its owner, access list, attributes and permission bits from: the target
  // held open, or else the target opened by its name for the time of it, if `target_exists`.
  File* open_target = nullptr;
  bool target_exists = true;
  // Writes the new data to the copy.
  std::function<IoError(TextFile& copy)> write;
  // After the copy is synced and before the rename: whether the copy is still wanted. A copy
  // that is not is removed, and the target stays as it is. None: it always is.
  std::function<IoError(bool* still_wanted)> check;
  // Right before the rename, where the system cannot replace a file that is open: lets go of
  // the target. None: nothing holds it.
  std::function<IoError()> before_rename;
  // Whether the copy stays open (and so locked) until it has replaced the target, so that
  // another run cannot take it between its close and its rename; such a copy is removed while
  // still open on a failure. Otherwise it is closed before the rename.
  bool keep_open_until_replaced = false;
  // Whether the target's name must name the copy right after the rename (access denied if
  // another file took it meanwhile).
  bool check_name_after_rename = false;
  // Whether the target is mounted on its name, so that no rename can replace it: the copy is
  // then written over it where it lies, through a marker (LandInPlace), and keeps none of the
  // target's attributes, which the target keeps. Needs `open_target`; no rename step is taken.
  bool in_place = false;
};

// Replaces `target`, the file a name finally leads to, through a copy beside it: the copy is
// made, given the target's owner, access list, attributes and bits before anything goes into
// it, written, synced, checked, renamed over the target in one step, and the directory synced.
// So at every moment, a power cut included, the target's name has either the old file or the new
// one. Any failure before the rename removes the copy and returns the failure, whose note stays
// the first one. A target written in place has the weaker promise of LandInPlace: a cut while it
// is written leaves it torn until the next run finishes the replace. `*replaced` tells whether the
// copy replaced the target, not when the check no longer wanted it. The program does not stop for
// want of memory while the copy exists.
IoError ReplaceFile(FileSystem& files, const std::string& target, const ReplaceSteps& steps,
                    bool* replaced);

}  // namespace btq
