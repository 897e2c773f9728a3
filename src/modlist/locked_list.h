#pragma once

#include <cstdint>
#include <string>

#include "files/file_system.h"
#include "files/text_file.h"
#include "program/program.h"

namespace btq {

// The game's module list, locked for the time of one command so that runs of this program on the
// same list exclude each other. The lock is on the file the list's name finally leads to (the
// name may be a symbolic link, even a chain of them): that file is the one read and replaced, and
// a link is left as it is. Every read of the list goes through the locked file, never by its name
// again, so that a name re-pointed meanwhile cannot slip another file in.
class LockedList {
 public:
  // Locks the list; another run holding it stops the program with access denied at once.
  explicit LockedList(Program& program);
  LockedList(const LockedList&) = delete;
  LockedList& operator=(const LockedList&) = delete;

  // The full name of the file the list's name leads to.
  const std::string& path() const { return path_; }
  // The locked file, open for reading.
  TextFile& file() { return file_; }
  // The locked file, read from its start as far as `limit` bytes.
  TextFile& ReadFromStart(std::uint64_t limit);
  FileIdentity Identity();
  FileInfo Describe();
  // Whether the list's name, through the whole chain of its links, still leads to the locked
  // file, with one name and the size and time of change seen.
  IoError StillAsSeen(const FileIdentity& seen, bool* as_seen);
  // Lets the list go and locks the file its name leads to now.
  void Relock();
  // Lets the list go just before it is replaced, where the system cannot replace an open file.
  IoError ReadyForReplacement();
  // Lets the list go.
  void Release();

 private:
  void Acquire();

  Program& program_;
  TextFile file_;
  std::string path_;
};

}  // namespace btq
