#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/io_error.h"

namespace btq {

// An open file of the operating system.
struct FileHandle {
  std::intptr_t value = -1;
  bool IsOpen() const { return value >= 0; }
};

// What the program needs to know of an existing file before it replaces it.
struct FileInfo {
  bool read_only = false;  // the user took away its write permission
  bool regular = true;     // a plain file, not a device, a pipe or a directory
};

// Which file a name or an open file is, and the state of its data: enough to tell that a name
// still names a file, and that nobody has written to it since.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file's number on its device
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the time of the last change of the data, in nanoseconds
  std::uint32_t links = 0;    // how many names the file has
  bool regular = false;       // a plain file, not a device, a pipe, a directory or a link

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool Unchanged(const FileIdentity& other) const {
    return SameFile(other) && size == other.size && modified == other.modified;
  }
};

// How Create treats a file that is already there.
enum class CreateMode {
  kReplace,          // empty it, following a symbolic link like any program would
  kReplaceNoFollow,  // empty it, but refuse a symbolic link (access denied)
  kExclusive,        // fail if any file or link of that name exists (access denied)
  // As kExclusive, and only the owner may open the new file until its permissions are set, so
  // that nobody can hold it open to read or write what goes into it later.
  kExclusiveOwnerOnly,
  // Open it, or make it (for the owner only) if it is missing, but neither follow a link (access
  // denied) nor empty it: the caller first locks it and checks what it is.
  kKeepNoFollow,
};

// The file services of the operating system, each reporting an error number. Abstract so that
// the commands can be run against a fake that fails on demand.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The opens never wait: a name that is not a regular file (a pipe, a device, a directory) is
  // refused with access denied without being waited on.
  virtual IoError OpenRead(const std::string& path, FileHandle* file) = 0;
  virtual IoError Create(const std::string& path, CreateMode mode, FileHandle* file) = 0;

  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual IoError Read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes or fails; a write that stores fewer bytes is a disk-full error.
  virtual IoError Write(FileHandle file, const void* data, std::size_t size) = 0;
  virtual IoError Seek(FileHandle file, std::uint64_t offset) = 0;
  virtual IoError Size(FileHandle file, std::uint64_t* size) = 0;
  virtual IoError Truncate(FileHandle file, std::uint64_t size) = 0;
  // Makes the written data durable.
  virtual IoError Sync(FileHandle file) = 0;
  // Starts writing the file's data out to the disk without waiting for it, so that a later Sync
  // has less left to wait for. Only a hint: where the system has no such call it does nothing,
  // and a failure shows at the Sync.
  virtual void StartWriteOut(FileHandle) {}
  virtual IoError Close(FileHandle file) = 0;
  // Gives the open file what the open file `like` has beside its data, as far as the system
  // keeps it: the permission bits, the owner where allowed, and the access list and extended
  // attributes (an access list or attribute `like` lacks is taken off). The permissions are never
  // wider than those of `like`.
  virtual IoError CopyAttributes(FileHandle file, FileHandle like) = 0;
  // What the open file is.
  virtual IoError Describe(FileHandle file, FileInfo* info) = 0;
  // Takes an exclusive lock on the open file, held until it is closed, against other runs of
  // this program. It does not wait: a lock held elsewhere is access denied, and sets
  // `*held_elsewhere`, which tells it from a failure of the lock itself.
  virtual IoError Lock(FileHandle file, bool* held_elsewhere) = 0;
  virtual IoError Identify(FileHandle file, FileIdentity* identity) = 0;

  virtual IoError Remove(const std::string& path) = 0;
  // Renames, replacing `to` in one step if it exists.
  virtual IoError Rename(const std::string& from, const std::string& to) = 0;
  // Whether Rename can replace a file that is open. Windows refuses while any handle to the
  // file is open, this program's own lock included.
  virtual bool ReplacesOpenFiles() const { return true; }
  // What the file of that name is, following links.
  virtual IoError Inspect(const std::string& path, FileInfo* info) = 0;
  // Which file the name itself is; a link is not followed, and is no regular file.
  virtual IoError IdentifyName(const std::string& path, FileIdentity* identity) = 0;
  // The name of the file that `path` finally leads to, following a symbolic link and every link
  // it leads to; `path` itself when it is no link or names nothing. A link that leads nowhere, or
  // a chain of links that loops, is access denied.
  virtual IoError ResolveLinks(const std::string& path, std::string* resolved) = 0;
  // The names in a directory, "." and ".." left out, in no particular order.
  virtual IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) = 0;
  // Makes the names in a directory durable after a rename.
  virtual IoError SyncDirectory(const std::string& directory) = 0;

  // The current directory without a separator at its end, except at the root; nothing, with the
  // failure noted, when the system cannot tell it (it was removed while the program ran, or on
  // Windows its name is not one of the program's code page).
  virtual std::optional<std::string> CurrentDir() = 0;
  // Makes `directory` the current directory; a directory that is not there is path not found.
  virtual IoError ChangeDir(const std::string& directory) = 0;
};

// The platform's own file services; one implementation per platform, the build picks the file.
FileSystem& SystemFileSystem();

}  // namespace btq
