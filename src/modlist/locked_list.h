#pragma once

#include <string>

#include "files/file_system.h"
#include "files/text_file.h"
#include "program/program.h"

namespace btq {

// The game's module list, locked for the time of one command so that runs of this program on the
// same list exclude each other. The lock is on the file the list's name finally leads to (the
// name may be a symbolic link, even a chain of them): that file is the one read, appended to and
// replaced, and a link is left as it is.
class LockedList {
 public:
  // Locks the list; another run holding it stops the program with access denied at once.
  explicit LockedList(Program& program);
  LockedList(const LockedList&) = delete;
  LockedList& operator=(const LockedList&) = delete;

  // The full name of the file the list's name leads to.
  const std::string& path() const { return path_; }
  // The locked file as it is now.
  FileIdentity Identity();
  // Whether the list's name still names the locked file, with the size and time of change seen.
  IoError UnchangedSince(const FileIdentity& seen, bool* unchanged);
  // If another file has been renamed over the list's name, locks that one instead; locks the
  // list again if it was let go.
  void FollowRename();
  // Lets the list go just before it is replaced, where the system cannot replace an open file.
  void ReadyForReplacement();
  // Lets the list go.
  void Release();

 private:
  void Acquire();

  Program& program_;
  TextFile file_;
  std::string path_;
};

}  // namespace btq
