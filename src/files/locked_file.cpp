#include "files/locked_file.h"

#include "base/failure_note.h"

namespace btq {
namespace {

// A name that keeps coming to name another file is somebody else's doing: refused after these,
// unless the run was asked to wait.
constexpr int kOpenAttempts = 8;

// What a locked file must be for its use.
IoError CheckLocked(const FileIdentity& held, const std::string& name, LockedOpen how) {
  if (how != LockedOpen::kOwnCopy) return kIoOk;
  if (!held.regular) return NoteFailure(kAccessDenied, name, "not a regular file");
  if (held.links != 1)
    return NoteFailure(kAccessDenied, name, "has another name as well (a hard link)");
  return kIoOk;
}

// Opens the name as `how` says; `*made` tells whether this run made the file.
IoError Open(TextFile& file, const std::string& name, LockedOpen how, bool* made) {
  *made = false;
  if (how == LockedOpen::kRead) return file.OpenRead(name);
  const IoError error = file.Create(name, CreateMode::kExclusiveOwnerOnly);
  if (error != kAccessDenied) {
    *made = error == kIoOk;
    return error;
  }
  // Something has the name: a copy left by a run that was cut short, or something planted.
  return file.Create(name, CreateMode::kKeepNoFollow);
}

// Empties a copy left by an earlier run, to be written from its start.
IoError Empty(File& file) {
  if (IoError error = file.Truncate(0)) return error;
  return file.Seek(0);
}

}  // namespace

IoError OpenLocked(FileSystem& files, TextFile& file, const std::string& name, LockedOpen how,
                   LockWaiter* waiter) {
  for (int replaced = 0;;) {
    bool made = false;
    IoError error = Open(file, name, how, &made);
    if (error != kIoOk) return error;
    FileIdentity held;
    FileIdentity named;
    // A file this run made but another run locked first, between the making and the lock, is
    // that run's copy now: it must not lose its name.
    bool taken_by_another_run = false;
    error = file.file().Lock(&taken_by_another_run);
    while (error != kIoOk && taken_by_another_run && waiter != nullptr && waiter->WaitAgain()) {
      error = file.file().Lock(&taken_by_another_run);
    }
    if (error == kIoOk) error = file.file().Identify(&held);
    if (error == kIoOk) {
      const IoError name_error = files.IdentifyName(name, &named);
      if (name_error == kFileNotFound || (name_error == kIoOk && !named.SameFile(held))) {
        // Another file was renamed over the name, or the name removed, after the open. Runs
        // that wait may find it replaced by each run before them, as often as there are runs.
        static_cast<void>(file.Close());  // nothing was written to it
        if (++replaced < kOpenAttempts || (waiter != nullptr && waiter->WaitAgain())) continue;
        break;
      }
      error = name_error;
    }
    if (error == kIoOk) error = CheckLocked(held, name, how);
    if (error == kIoOk && how == LockedOpen::kOwnCopy) error = Empty(file.file());
    if (error == kIoOk) return kIoOk;
    // The first failure is the one reported; a file this run made is not left behind.
    const KeepFailureNote keep;
    static_cast<void>(file.Close());
    if (made && !taken_by_another_run) static_cast<void>(files.Remove(name));
    return error;
  }
  return NoteFailure(kAccessDenied, name, "replaced by another program again and again");
}

}  // namespace btq
