#pragma once

#include <string>

#include "files/file_system.h"
#include "files/text_file.h"

namespace btq {

// How long OpenLocked waits for a lock that another run holds. Without one it does not wait.
class LockWaiter {
 public:
  // Waits a short while before the lock is tried again; false once the time to wait is up.
  virtual bool WaitAgain() = 0;

 protected:
  ~LockWaiter() = default;
};

// How OpenLocked opens the file.
enum class LockedOpen {
  kRead,  // an existing file, for reading
  // A file of the program's own, for writing: made if missing, never through a link, and only
  // a regular file with no other name; it is emptied once it is locked.
  kOwnCopy,
};

// Opens `name`, locks it against other runs of this program and makes sure that the name still
// names the locked file: a file renamed over the name meanwhile is let go and the name opened
// again. A lock held by another run is waited for as long as `waiter` says, and then access
// denied, as is an own copy that is a link, not a regular file, or has another name too. A file
// this run made is removed again when it fails, unless another run locked it first: it is then
// that run's.
IoError OpenLocked(FileSystem& files, TextFile& file, const std::string& name, LockedOpen how,
                   LockWaiter* waiter = nullptr);

}  // namespace btq
