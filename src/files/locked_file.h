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

// Opens the existing file `name` for reading, locks it against other runs of this program and
// makes sure that the name still names the locked file: a file renamed over the name meanwhile is
// let go and the name opened again. A lock held by another run is waited for as long as `waiter`
// says, and then access denied.
IoError OpenLocked(FileSystem& files, TextFile& file, const std::string& name,
                   LockWaiter* waiter = nullptr);

}  // namespace btq
