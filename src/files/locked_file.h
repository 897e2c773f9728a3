#pragma once

#include <string>

#include "files/file_system.h"
#include "files/text_file.h"

namespace btq {

// How long OpenLocked waits for a lock that another run holds. Without one it does not wait.
class LockWaiter {
 public:
  // Waits `milliseconds`, or less where the time to wait ends sooner, before the lock is tried
  // again; false once the time to wait is up.
  virtual bool WaitAgain(int milliseconds) = 0;

 protected:
  ~LockWaiter() = default;
};

// Opens the existing file `name` for reading, locks it against other runs of this program and
// makes sure that the name still names the locked file: a file renamed over the name meanwhile is
// let go and the name opened again. A lock held by another run is waited for as long as `waiter`
// says, and then access denied. It is tried again after a millisecond, and after waits twice as
// long each time up to a twentieth of a second, afresh for each file the name names: a lock
// that a crowd of runs hands on is taken soon after it is let go, and one held long costs
// little to wait for.
IoError OpenLocked(FileSystem& files, TextFile& file, const std::string& name,
                   LockWaiter* waiter = nullptr);

}  // namespace btq
