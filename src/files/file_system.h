#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/io_error.h"

namespace btq {

// An open file of the operating system.
struct FileHandle {
  std::intptr_t value = -1;
  bool IsOpen() const { return value >= 0; }
};

// What the program needs to know of an existing file to replace it faithfully.
struct FileInfo {
  bool read_only = false;  // the user took away its write permission
  std::uint32_t mode = 0;  // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t device = 0;  // the file system it lies on
};

// How Create treats a file that is already there.
enum class CreateMode {
  kReplace,          // empty it, following a symbolic link like any program would
  kReplaceNoFollow,  // empty it, but refuse a symbolic link (access denied)
  kExclusive,        // fail if any file or link of that name exists (access denied)
};

// The file services of the operating system, each reporting an error number. Abstract so that
// the commands can be run against a fake that fails on demand.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual IoError OpenRead(const std::string& path, FileHandle* file) = 0;
  virtual IoError Create(const std::string& path, CreateMode mode, FileHandle* file) = 0;
  // Opens an existing file for writing, positioned at its start.
  virtual IoError OpenWrite(const std::string& path, FileHandle* file) = 0;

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
  // Gives the open file the permission bits, and where allowed the owner, of `like`.
  virtual IoError CopyAttributes(FileHandle file, const FileInfo& like) = 0;

  virtual IoError Remove(const std::string& path) = 0;
  // Renames, replacing `to` in one step if it exists.
  virtual IoError Rename(const std::string& from, const std::string& to) = 0;
  virtual IoError Inspect(const std::string& path, FileInfo* info) = 0;
  // Makes the names in a directory durable after a rename.
  virtual IoError SyncDirectory(const std::string& directory) = 0;

  // The current directory without a separator at its end, except at the root; nothing when the
  // system cannot tell it (it was removed while the program ran).
  virtual std::optional<std::string> CurrentDir() = 0;
  // Makes `directory` the current directory; a directory that is not there is path not found.
  virtual IoError ChangeDir(const std::string& directory) = 0;
};

// The platform's own file services; one implementation per platform, the build picks the file.
FileSystem& SystemFileSystem();

}  // namespace btq
