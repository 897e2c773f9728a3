#include "modlist/locked_list.h"

#include "base/stop.h"
#include "files/locked_file.h"
#include "modlist/module_list.h"

namespace btq {

LockedList::LockedList(Program& program) : program_(program), file_(program.files) { Acquire(); }

void LockedList::Acquire() {
  IoCheck(program_.files.ResolveLinks(ModuleListPath(program_), &path_));
  IoCheck(OpenLocked(program_.files, file_, path_, LockedOpen::kRead, program_.lock_waiter));
}

FileIdentity LockedList::Identity() {
  FileIdentity identity;
  IoCheck(file_.Identify(&identity));
  return identity;
}

IoError LockedList::UnchangedSince(const FileIdentity& seen, bool* unchanged) {
  FileIdentity now;
  const IoError error = program_.files.IdentifyName(path_, &now);
  *unchanged = error == kIoOk && now.Unchanged(seen);
  return error == kFileNotFound ? kIoOk : error;
}

void LockedList::FollowRename() {
  if (!file_.IsOpen()) return Acquire();
  FileIdentity named;
  const IoError error = program_.files.IdentifyName(path_, &named);
  if (error != kFileNotFound) IoCheck(error);
  if (error == kIoOk && named.SameFile(Identity())) return;
  IoCheck(file_.Close());
  Acquire();
}

void LockedList::ReadyForReplacement() {
  if (!program_.files.ReplacesOpenFiles()) Release();
}

void LockedList::Release() {
  if (file_.IsOpen()) IoCheck(file_.Close());
}

}  // namespace btq
