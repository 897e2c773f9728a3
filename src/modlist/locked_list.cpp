/*
 * Turns the list's name into a path once, locks the file there, and answers reads, Identity and
 * Describe from that open handle. path_ is the target as it was at the last lock, which
 * StillAsSeen holds the name against; Relock renews both.
 */
#include "modlist/locked_list.h"

#include "base/stop.h"
#include "files/locked_file.h"

namespace btq {

LockedList::LockedList(Program& program) : program_(program), file_(program.files) { Acquire(); }

void LockedList::Acquire() {
  IoCheck(program_.files.ResolveLinks(program_.View.list, &path_));
  IoCheck(OpenLocked(program_.files, file_, path_, program_.lock_waiter));
}

TextFile& LockedList::ReadFromStart(std::uint64_t limit) {
  IoCheck(file_.Rewind(limit));
  return file_;
}

FileIdentity LockedList::Identity() {
  FileIdentity identity;
  IoCheck(file_.file().Identify(&identity));
  return identity;
}

FileInfo LockedList::Describe() {
  FileInfo info;
  IoCheck(file_.file().Describe(&info));
  return info;
}

IoError LockedList::StillAsSeen(const FileIdentity& seen, bool* as_seen) {
  *as_seen = false;
  std::string resolved;
  IoError error = program_.files.ResolveLinks(program_.View.list, &resolved);
  // A link that leads nowhere now: the list was moved away, which a new lock finds out.
  if (error == kAccessDenied) return kIoOk;
  // Another target returns kIoOk with *as_seen left false: a re-pointed link is an answer, not a
  // failure.
  if (error != kIoOk || resolved != path_) return error;
  FileIdentity now;
  error = program_.files.IdentifyName(path_, &now);
  *as_seen = error == kIoOk && now.Unchanged(seen) && now.links == 1;
  return error == kFileNotFound ? kIoOk : error;
}

void LockedList::Relock() {
  // Release comes first, as Acquire overwrites path_ and opens into the same file_.
  Release();
  Acquire();
}

IoError LockedList::ReadyForReplacement() {
  if (program_.files.ReplacesOpenFiles() || !file_.IsOpen()) return kIoOk;
  // Release then finds file_ closed and does nothing.
  return file_.Close();
}

void LockedList::Release() {
  if (file_.IsOpen()) IoCheck(file_.Close());
}

}  // namespace btq
