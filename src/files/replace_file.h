#pragma once

#include <optional>
#include <string>

#include "base/io_error.h"
#include "base/stop.h"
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

// A copy of the run's own that is closed before it is renamed over its target by its name, as the
// settings file's is: otherwise as OwnCopy, but one that goes without having landed is closed,
// then removed.
class CopyClosedBeforeRename : public TextFile {
 public:
  explicit CopyClosedBeforeRename(FileSystem& files);
  ~CopyClosedBeforeRename();

  // Makes it in `directory` (MakeOwnCopy, which tells the modes).
  IoError Make(const std::string& directory, const CopyNameSource& names, CreateMode mode);
  // Closes the written and synced copy, renames it over `target`, the file a name finally leads
  // to, and syncs the directory.
  IoError CloseAndRenameOver(const std::string& target);

 private:
  FileSystem& files_;
  std::optional<OutOfMemoryHold> hold_;
  bool closed_ = false;  // closed for its rename, and so still there when no longer open
  bool landed_ = false;
};

}  // namespace btq
