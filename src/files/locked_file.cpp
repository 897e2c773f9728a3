#include "files/locked_file.h"

#include <algorithm>

#include "base/failure_note.h"

namespace btq {
namespace {

// A name that keeps coming to name another file is somebody else's doing: refused after these,
// unless the run was asked to wait.
constexpr int kOpenAttempts = 8;

// The waits between tries of a lock that another run holds, in milliseconds: the first, and the
// longest they grow to by doubling.
constexpr int kFirstWait = 1;
constexpr int kLongestWait = 50;

}  // namespace

IoError OpenLocked(FileSystem& files, TextFile& file, const std::string& name, LockWaiter* waiter) {
  for (int replaced = 0;;) {
    IoError error = file.OpenRead(name);
    if (error != kIoOk) return error;
    FileIdentity held;
    FileIdentity named;
    bool held_elsewhere = false;
    error = file.file().Lock(&held_elsewhere);
    for (int wait = kFirstWait;
         error != kIoOk && held_elsewhere && waiter != nullptr && waiter->WaitAgain(wait);
         wait = std::min(2 * wait, kLongestWait)) {
      error = file.file().Lock(&held_elsewhere);
    }
    if (error == kIoOk) error = file.file().Identify(&held);
    if (error == kIoOk) {
      const IoError name_error = files.IdentifyName(name, &named);
      if (name_error == kFileNotFound || (name_error == kIoOk && !named.SameFile(held))) {
        // Another file was renamed over the name, or the name removed, after the open. Runs
        // that wait may find it replaced by each run before them, as often as there are runs.
        static_cast<void>(file.Close());  // nothing was written to it
        if (++replaced < kOpenAttempts || (waiter != nullptr && waiter->WaitAgain(kFirstWait))) {
          continue;
        }
        break;
      }
      error = name_error;
    }
    if (error == kIoOk) return kIoOk;
    // The first failure is the one reported.
    const KeepFailureNote keep;
    static_cast<void>(file.Close());
    return error;
  }
  return NoteFailure(kAccessDenied, name, "replaced by another program again and again");
}

}  // namespace btq
