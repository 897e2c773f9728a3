#pragma once

#include <string>

#include "base/io_error.h"
#include "files/file_system.h"
#include "files/own_copy.h"
#include "files/text_file.h"

namespace btq {

// A file is replaced by a copy beside it renamed over it: the copy is made, given the target's
// owner, access list, attributes and bits before anything goes into it, written, synced, renamed
// over the target in one step, and the directory synced. So at every moment, a power cut
// included, the target's name has either the old file or the new one. Any failure before the
// rename removes the copy and returns the failure, whose note stays the first one.

// Gives `copy`, before anything goes into it, what the file named `target` has beside its data
// (File::CopyAttributes), from that file opened for the time of it.
IoError TakeAttributes(FileSystem& files, const std::string& target, File& copy);

// Renames the written and synced `copy` over `target`, the file a name finally leads to, then
// syncs the directory; the copy is closed last, once it has replaced the target. The target's
// name must name the copy right after the rename: if another file took it meanwhile, access
// denied. Where the system cannot replace a file that is open, nothing may hold the target.
IoError RenameOver(FileSystem& files, OwnCopy& copy, const std::string& target);

}  // namespace btq
