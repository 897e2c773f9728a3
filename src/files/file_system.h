#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/io_error.h"

namespace btq {

// What the program needs to know of an existing file before it replaces it.
struct FileInfo {
  bool read_only = false;  // the user took away its write permission
  bool regular = true;     // a plain file, not a device, a pipe or a directory
  // Marked so that nobody may replace it, root included: unchangeable, or only to be added to.
  bool immutable = false;
  bool append_only = false;
  // Mounted on its name (a file bind-mounted into a container): no rename can replace it, so it
  // can only be written where it lies.
  bool mount_point = false;
};

// Which file a name or an open file is, and the state of its data: enough to tell that a name
// still names a file, and that nobody has written to it since.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file's number on its device
  std::uint64_t size = 0;
  // The time of the last change of the data, in the system's own units: only equality counts.
  std::int64_t modified = 0;
  std::uint32_t links = 0;  // how many names the file has
  bool regular = false;     // a plain file, not a device, a pipe, a directory or a link
  // Whether the user who runs the program owns it; root counts as owning every file.
  bool ours = true;
  // The number of the user who owns it (0, root, where the system numbers no users), and whether
  // nobody but that user may open it.
  std::uint32_t owner = 0;
  bool owner_only = false;

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool Unchanged(const FileIdentity& other) const {
    return SameFile(other) && size == other.size && modified == other.modified;
  }
};

// What tells a file from one that took its number on its device after it was removed, as far as
// the file system keeps it: its time of birth and its generation number.
struct FileOrigin {
  std::optional<std::int64_t> born;  // nanoseconds since 1970
  std::optional<std::uint32_t> generation;
};

// How Create treats a file that is already there.
enum class CreateMode {
  kReplace,          // empty it, following a symbolic link like any program would
  kReplaceNoFollow,  // empty it, but refuse a symbolic link (access denied)
  kExclusive,        // fail if any file or link of that name exists (access denied)
  // As kExclusive, and only the owner may open the new file until its permissions are set, so
  // that nobody can hold it open to read or write what goes into it later.
  kExclusiveOwnerOnly,
  // Open an existing regular file to write over it where it lies: neither made if missing (file
  // not found), nor followed if a link (access denied), nor emptied.
  kOverwrite,
};

// An open file of the operating system, owned: it knows the name it was opened by, notes every
// failure with that name where it happens, and is closed when it goes, without a report, as the
// system closes the files of a program that stops. Every operation returns an error number.
class File {
 public:
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& name() const { return name_; }
  // The file was renamed by its name: failures from now on are noted with the new one.
  virtual void Renamed(std::string name) { name_ = std::move(name); }

  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual IoError Read(void* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes or fails; a write that stores fewer bytes is a disk-full error.
  virtual IoError Write(const void* data, std::size_t size) = 0;
  virtual IoError Seek(std::uint64_t offset) = 0;
  virtual IoError Size(std::uint64_t* size) = 0;
  virtual IoError Truncate(std::uint64_t size) = 0;
  // Makes the written data durable.
  virtual IoError Sync() = 0;
  // Starts writing the file's data out to the disk without waiting for it, so that a later Sync
  // has less left to wait for. Only a hint: where the system has no such call it does nothing,
  // and a failure shows at the Sync.
  virtual void StartWriteOut() {}
  // Closes the file, reporting what the system reports of data written before; the file is
  // closed even then. Nothing but the name is left of it afterwards.
  virtual IoError Close() = 0;
  virtual bool IsOpen() const = 0;
  // Gives the file what the open file `like`, of the same file system, has beside its data, as
  // far as the system keeps it: the permission bits, the owner where allowed, and the access list
  // and extended attributes (an access list or attribute `like` lacks is taken off). The
  // permissions are never wider than those of `like`.
  virtual IoError CopyAttributes(File& like) = 0;
  // What the open file is.
  virtual IoError Describe(FileInfo* info) = 0;
  // Takes an exclusive lock on the file, held until it is closed, against other runs of this
  // program. It does not wait: a lock held elsewhere is access denied, and sets
  // `*held_elsewhere`, which tells it from a failure of the lock itself.
  virtual IoError Lock(bool* held_elsewhere) = 0;
  virtual IoError Identify(FileIdentity* identity) = 0;
  // What tells the open file from a later one of its number (FileOrigin); nothing is known of a
  // file system that keeps neither its birth nor its generation.
  virtual IoError Origin(FileOrigin* origin) {
    *origin = {};
    return kIoOk;
  }
  // Makes room on the disk for the file to hold `length` bytes without changing its size, so that
  // writing it up to there cannot run out of space, a quota or the process's file-size limit; a
  // length beyond that limit is refused as a full disk. `*made` tells whether the room was made:
  // not where the system cannot set room aside, which is no failure.
  virtual IoError MakeRoom(std::uint64_t length, bool* made) {
    static_cast<void>(length);
    *made = false;
    return kIoOk;
  }

 protected:
  explicit File(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

// The file services of the operating system, each reporting an error number. Abstract so that
// the commands can be run against a fake that fails on demand.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The opens never wait: a name that is not a regular file (a pipe, a device, a directory) is
  // refused with access denied without being waited on. `*file` is left as it was on a failure.
  virtual IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) = 0;
  virtual IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) = 0;

  virtual IoError Remove(const std::string& path) = 0;
  // Renames, replacing `to` in one step if it exists.
  virtual IoError Rename(const std::string& from, const std::string& to) = 0;
  // Renames the file by its name, as Rename; once renamed, the file is bound to the new name.
  IoError RenameFile(File& file, const std::string& to) {
    if (IoError error = Rename(file.name(), to)) return error;
    file.Renamed(to);
    return kIoOk;
  }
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
  // The directory `dir` as the system resolves it, every link on the way followed, without a
  // separator at its end but at the root; `dir` itself when it cannot be resolved (it is not
  // there), and in a file system without links.
  virtual std::string ResolvedDirectory(const std::string& dir) { return dir; }
  // Where the program runs as root: refuses (access denied, noted as a refusal) a directory in
  // which a user other than root could swap a file or a link for another, as ssh's StrictModes
  // refuses such places: one that such a user owns and may write, or that others may write (by
  // its permission bits or an access list) without the sticky bit. ResolveLinks applies it to
  // each directory that holds the target or a link on the way to it, and refuses a link that
  // someone else planted in a sticky directory anyone may write; a link in the middle of a name,
  // one that stands for a directory, is held to both as a link at its end is, and so is every
  // link on the way to the directory that ChangeDir enters.
  virtual IoError CheckSafeForRoot(const std::string&) { return kIoOk; }
  // Whether a file in `directory` may be replaced through a copy made beside it, as far as the
  // system tells without making a file there: the copy made, renamed over the file, or removed
  // after a failure. If not, the error the making or the rename of the copy would meet, noted
  // with the directory and the reason: a file system mounted read-only (write-protected); a
  // directory marked immutable, in which no name may be added, or append-only, from which none
  // may be removed or renamed away (chattr +i, +a; root included), or one the user may not write
  // (access denied). What the system does not tell, or a directory that cannot be looked at,
  // passes, and is reported by what is done there.
  virtual IoError CheckMayReplaceIn(const std::string& directory) = 0;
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
