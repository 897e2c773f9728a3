#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/stop.h"
#include "files/file_system.h"
#include "files/text_file.h"

namespace btq {

// Gives a name for a copy: the pattern BTQ?????.TMP, five random hexadecimal digits.
using CopyNameSource = std::function<std::string()>;
std::string RandomCopyName();
// Whether `name` (without its directory) is of that pattern.
bool IsCopyName(const std::string& name);
// The marker of a copy that is written over its target in place: the copy's name, with its
// directory, ending in .MRK for .TMP (BTQ?????.MRK); and whether a name is of that pattern.
std::string MarkerNameOf(const std::string& copy);
bool IsMarkerName(const std::string& name);
// The copy a marker is named after.
std::string CopyNameOf(const std::string& marker);

// Makes a copy of this run's own in `directory` (which ends with a separator): a new file under a
// new name from `names`, created exclusively, for its owner only, and locked at once. Nothing
// another program made is ever opened, emptied or taken for it, and no other run can take it
// while this run holds it. A taken name is passed over for another.
//
// First, copies that earlier runs left there (cut short by a kill or a power cut) are removed:
// those of the pattern that this run can lock (so no live run holds them), that have one name and
// that belong to the user who runs the program (or that user is root), and that no marker names
// (the next run on their target finishes writing them over it). Any other is left alone and
// blocks nothing; a failure while looking is not one of the command's.
// `mode` is kExclusiveOwnerOnly, or kExclusive for a file that replaces none and so takes the
// bits the process gives a new file.
IoError MakeOwnCopy(FileSystem& files, TextFile& copy, const std::string& directory,
                    const CopyNameSource& names = RandomCopyName,
                    CreateMode mode = CreateMode::kExclusiveOwnerOnly);

// The run's own copy of a file it replaces or makes, from its making to its landing (RenameOver,
// or WriteInPlace for a file mounted on its name): made, written and synced by its caller, then
// landed. It is held open, and so locked, all the while: closed before it lands, the finished copy
// could be taken for a leftover and removed by another run. While it exists the program does not
// stop for want of memory, which would leave it behind. One that goes without having landed (after
// a failure, or when it is no longer wanted) is removed while still held, then closed; nothing of
// that is reported, so that the first failure stays the one reported, and a copy left behind is
// removed by the next run.
class OwnCopy : public TextFile {
 public:
  explicit OwnCopy(FileSystem& files);
  ~OwnCopy();

  // Makes it in `directory` (MakeOwnCopy, which tells the modes).
  IoError Make(const std::string& directory, const CopyNameSource& names = RandomCopyName,
               CreateMode mode = CreateMode::kExclusiveOwnerOnly);
  // It has replaced its target: it stays, and the program may stop for memory again.
  void Landed();
  // Part of it went over its target, which the next run mends from it: it stays.
  void KeepForNextRun() { stays_ = true; }

 private:
  std::optional<OutOfMemoryHold> hold_;
  bool stays_ = false;
};

}  // namespace btq
