#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/failure_note.h"
#include "files/file_system.h"
#include "files/host_paths.h"
#include "files/linux_error.h"
#include "files/path.h"

namespace btq {

const char kDirSeparator = '/';

namespace {

// The failure of the call just made, noted with its cause and the name it was about.
IoError Failure(FileOperation operation, const std::string& path, const std::string& named) {
  const int errno_value = errno;
  return NoteFailure(ErrorNumberFromErrno(errno_value, operation, path), named,
                     CauseOfErrno(errno_value));
}
IoError Failure(FileOperation operation, const std::string& path = "") {
  return Failure(operation, path, path);
}

// As many links as the system itself follows in one name.
constexpr int kMaxLinkHops = 40;
// The extended attribute that holds a file's access list.
constexpr char kAccessList[] = "system.posix_acl_access";
// statx's mark of the root of a mount (Linux 5.8), which older headers lack.
constexpr std::uint64_t kMountRoot = 0x00002000;

// What a file is, from its status and a name that leads to it. Read-only is write permission
// taken away by the user, whoever runs the program (root included).
FileInfo InfoOf(const struct stat& status, const char* name) {
  FileInfo info;
  info.regular = S_ISREG(status.st_mode);
  info.read_only = (status.st_mode & S_IWUSR) == 0 || (access(name, W_OK) != 0 && errno == EACCES);
  return info;
}

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  identity.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  identity.links = static_cast<std::uint32_t>(status.st_nlink);
  identity.regular = S_ISREG(status.st_mode);
  identity.ours = geteuid() == 0 || status.st_uid == geteuid();
  identity.owner = status.st_uid;
  // The group bits stand for an access list's mask, so that none of them leaves none of its
  // entries any right.
  identity.owner_only = (status.st_mode & 077) == 0;
  return identity;
}

// A descriptor that is closed as it goes, without a report.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class PosixFile final : public File {
 public:
  PosixFile(std::string name, int fd) : File(std::move(name)), descriptor_(fd) {}

  IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
    for (;;) {
      const ssize_t n = read(fd(), buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return kIoOk;
      }
      if (errno != EINTR) return Failed(FileOperation::kRead);
    }
  }

  IoError Write(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd(), bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failed(FileOperation::kWrite);
      if (n == 0) return NoteFailure(kDiskWriteError, name(), "no space left");
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return kIoOk;
  }

  IoError Seek(std::uint64_t offset) override {
    if (lseek(fd(), static_cast<off_t>(offset), SEEK_SET) < 0) return Failed(FileOperation::kOther);
    return kIoOk;
  }

  IoError Size(std::uint64_t* size) override {
    struct stat info;
    if (fstat(fd(), &info) != 0) return Failed(FileOperation::kOther);
    *size = static_cast<std::uint64_t>(info.st_size);
    return kIoOk;
  }

  IoError Truncate(std::uint64_t size) override {
    if (ftruncate(fd(), static_cast<off_t>(size)) != 0) return Failed(FileOperation::kWrite);
    return kIoOk;
  }

  IoError Sync() override {
    if (fsync(fd()) != 0) return Failed(FileOperation::kWrite);
    return kIoOk;
  }

  void StartWriteOut() override { sync_file_range(fd(), 0, 0, SYNC_FILE_RANGE_WRITE); }

  // Errors reported by close belong to data written before it.
  IoError Close() override {
    if (close(descriptor_.release()) != 0 && errno != EINTR) return Failed(FileOperation::kWrite);
    return kIoOk;
  }

  bool IsOpen() const override { return fd() >= 0; }

  // The owner only where the process may give it. The access list is set before the permission
  // bits, whose group bits then stand for its mask as they do in `like`; the copy was made for
  // its owner only, so it never allows more than `like` meanwhile.
  IoError CopyAttributes(File& like_file) override {
    const int like = static_cast<PosixFile&>(like_file).fd();
    struct stat status;
    if (fstat(like, &status) != 0) return Failed(FileOperation::kOther);
    if (IoError error = GiveOwner(like_file.name(), status)) return error;
    if (IoError error = CopyExtendedAttributes(like)) return error;
    if (fchmod(fd(), status.st_mode & 07777) != 0) return Failed(FileOperation::kOther);
    return kIoOk;
  }

  // Gives the copy the owner and group of `wanted`, the file named `target`, or the group alone
  // where the process may give only that. A copy that cannot keep the owner stays its maker's
  // only if that keeps everyone's access as it was: the same group, whose bits allow all that
  // the owner's did, so that the maker could already do through the group what the owner could.
  // Otherwise the copy is refused before anything goes into it.
  IoError GiveOwner(const std::string& target, const struct stat& wanted) {
    if (fchown(fd(), wanted.st_uid, wanted.st_gid) == 0) return kIoOk;
    if (errno != EPERM) return Failed(FileOperation::kOther);
    if (fchown(fd(), static_cast<uid_t>(-1), wanted.st_gid) != 0 && errno != EPERM) {
      return Failed(FileOperation::kOther);
    }
    struct stat made;
    if (fstat(fd(), &made) != 0) return Failed(FileOperation::kOther);
    const mode_t owner_bits = (wanted.st_mode >> 6) & 7;
    const mode_t group_bits = (wanted.st_mode >> 3) & 7;
    const bool same_group = made.st_gid == wanted.st_gid;
    if (made.st_uid == wanted.st_uid ? same_group || group_bits == 0
                                     : same_group && (group_bits & owner_bits) == owner_bits) {
      return kIoOk;
    }
    char cause[96];
    std::snprintf(cause, sizeof cause, "belongs to user %lu: only that user or root may replace it",
                  static_cast<unsigned long>(wanted.st_uid));
    return NoteRefusal(ErrorNumberFromErrno(EPERM, FileOperation::kOther, target), target, cause);
  }

  IoError Describe(FileInfo* info) override {
    struct stat status;
    bool mount_point = false;
    if (IoError error = StatusOf(&status, &mount_point)) return error;
    // The open file's own entry in /proc names the file itself, not whatever its name names now.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd());
    *info = InfoOf(status, self);
    info->mount_point = mount_point;
    // Attributes that keep even root from replacing the file (chattr +i, +a); a file system
    // without them has none.
    int flags = 0;
    if (ioctl(fd(), FS_IOC_GETFLAGS, &flags) == 0) {
      info->immutable = (flags & FS_IMMUTABLE_FL) != 0;
      info->append_only = (flags & FS_APPEND_FL) != 0;
    }
    return kIoOk;
  }

  IoError Lock(bool* held_elsewhere) override {
    *held_elsewhere = false;
    for (;;) {
      if (flock(fd(), LOCK_EX | LOCK_NB) == 0) return kIoOk;
      if (errno == EINTR) continue;
      *held_elsewhere = errno == EWOULDBLOCK;
      // A file system without locks (some network ones): the run goes on unlocked, as any
      // other program there must.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return kIoOk;
      return Failed(FileOperation::kOther);
    }
  }

  IoError Identify(FileIdentity* identity) override {
    struct stat status;
    if (fstat(fd(), &status) != 0) return Failed(FileOperation::kOther);
    *identity = IdentityOf(status);
    return kIoOk;
  }

  IoError Origin(FileOrigin* origin) override {
    *origin = {};
    struct statx extended;
    if (statx(fd(), "", AT_EMPTY_PATH, STATX_BTIME, &extended) != 0) {
      if (errno != ENOSYS) return Failed(FileOperation::kOther);
    } else if ((extended.stx_mask & STATX_BTIME) != 0) {
      origin->born = static_cast<std::int64_t>(extended.stx_btime.tv_sec) * 1'000'000'000 +
                     extended.stx_btime.tv_nsec;
    }
    // ext4, XFS and Btrfs give each new file a generation of its own; others have none to tell.
    int generation = 0;
    if (ioctl(fd(), FS_IOC_GETVERSION, &generation) == 0) {
      origin->generation = static_cast<std::uint32_t>(generation);
    }
    return kIoOk;
  }

  // With the room kept past the file's end (FALLOC_FL_KEEP_SIZE), no reader sees it longer
  // meanwhile. The file-size limit is checked here, as such room is not held to it.
  IoError MakeRoom(std::uint64_t length, bool* made) override {
    *made = false;
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        length > limit.rlim_cur) {
      return NoteFailure(ErrorNumberFromErrno(EFBIG, FileOperation::kWrite, ""), name(),
                         "longer than the file-size limit (ulimit -f) allows");
    }
    if (length == 0) return kIoOk;
    for (;;) {
      if (fallocate(fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) {
        *made = true;
        return kIoOk;
      }
      if (errno == EINTR) continue;
      if (errno == EOPNOTSUPP || errno == ENOSYS) return kIoOk;
      return Failed(FileOperation::kWrite);
    }
  }

 private:
  // The failure of a call on the open file: its number as for a call about no name, noted with
  // the file's name.
  IoError Failed(FileOperation operation) const { return Failure(operation, "", name()); }

  // The names of an open file's extended attributes; none where the file system keeps none.
  IoError AttributeNames(int fd, std::vector<std::string>* names) const {
    names->clear();
    std::vector<char> buffer;
    for (;;) {
      const ssize_t size = flistxattr(fd, nullptr, 0);
      if (size < 0) return errno == ENOTSUP ? kIoOk : Failed(FileOperation::kOther);
      if (size == 0) return kIoOk;
      buffer.resize(static_cast<std::size_t>(size));
      const ssize_t got = flistxattr(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
      if (got < 0) return Failed(FileOperation::kOther);
      for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        names->emplace_back(buffer.data() + at);
        at += names->back().size() + 1;
      }
      return kIoOk;
    }
  }

  // The value of one; `*present` is false if it went meanwhile.
  IoError AttributeValue(int fd, const std::string& name, std::string* value, bool* present) const {
    for (;;) {
      *present = false;
      const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0 && errno == ENODATA) return kIoOk;
      if (size < 0) return Failed(FileOperation::kOther);
      value->resize(static_cast<std::size_t>(size));
      const ssize_t got = fgetxattr(fd, name.c_str(), value->data(), value->size());
      if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
      if (got < 0 && errno == ENODATA) return kIoOk;
      if (got < 0) return Failed(FileOperation::kOther);
      value->resize(static_cast<std::size_t>(got));
      *present = true;
      return kIoOk;
    }
  }

  // Gives the file the extended attributes of `like`, as `cp -a` does, and takes off those `like`
  // lacks (a new file may have an access list from its directory's default). An attribute the
  // process may not set or remove (another program's security label, a trusted one) stays as the
  // system gives it, as an owner does; the access list alone must come across, as without it the
  // permission bits would let the file's group in with the rights of the list's mask.
  IoError CopyExtendedAttributes(int like) const {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (IoError error = AttributeNames(like, &wanted)) return error;
    if (IoError error = AttributeNames(fd(), &present)) return error;
    const auto may_stay = [](const std::string& name) {
      return name != kAccessList && (errno == EPERM || errno == ENOTSUP || errno == EACCES);
    };
    for (const std::string& name : present) {
      if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
      if (fremovexattr(fd(), name.c_str()) != 0 && errno != ENODATA && !may_stay(name)) {
        return Failed(FileOperation::kOther);
      }
    }
    std::string value;
    for (const std::string& name : wanted) {
      bool there = false;
      if (IoError error = AttributeValue(like, name, &value, &there)) return error;
      if (!there) continue;
      if (fsetxattr(fd(), name.c_str(), value.data(), value.size(), 0) != 0 && !may_stay(name)) {
        return Failed(FileOperation::kOther);
      }
    }
    return kIoOk;
  }

  // The open file's status, and whether it is the root of a mount; a kernel too old to tell
  // (before 5.8) says it is not, and its rename then reports the mount as busy.
  IoError StatusOf(struct stat* status, bool* mount_point) const {
    struct statx extended;
    if (statx(fd(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE, &extended) != 0) {
      if (errno != ENOSYS) return Failed(FileOperation::kOther);
      *mount_point = false;
      return fstat(fd(), status) == 0 ? kIoOk : Failed(FileOperation::kOther);
    }
    *status = {};
    status->st_mode = extended.stx_mode;
    *mount_point = (extended.stx_attributes_mask & extended.stx_attributes & kMountRoot) != 0;
    return kIoOk;
  }

  int fd() const { return descriptor_.get(); }

  Descriptor descriptor_;  // -1 once closed
};

class PosixFileSystem final : public FileSystem {
 public:
  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, O_RDONLY, file);
  }

  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    int flags = O_WRONLY | O_CREAT;
    mode_t permissions = 0666;
    bool empty_it = false;
    switch (mode) {
      case CreateMode::kReplace:
        empty_it = true;
        break;
      case CreateMode::kReplaceNoFollow:
        flags |= O_NOFOLLOW;
        empty_it = true;
        break;
      case CreateMode::kExclusive:
        flags |= O_EXCL;
        break;
      case CreateMode::kExclusiveOwnerOnly:
        flags |= O_EXCL;
        permissions = 0600;
        break;
      case CreateMode::kOverwrite:
        flags = O_WRONLY | O_NOFOLLOW;
        break;
    }
    std::unique_ptr<File> opened;
    if (IoError error = Open(path, flags, &opened, permissions)) return error;
    // Emptied only once it is known to be a regular file.
    if (empty_it) {
      if (IoError error = opened->Truncate(0)) return error;
    }
    *file = std::move(opened);
    return kIoOk;
  }

  IoError Remove(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return Failure(FileOperation::kOther, path);
    return kIoOk;
  }

  IoError Rename(const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) != 0) {
      // A missing source names the source; anything else is about the target's place.
      const std::string& about = errno == ENOENT && access(from.c_str(), F_OK) != 0 ? from : to;
      return Failure(FileOperation::kOther, about);
    }
    return kIoOk;
  }

  IoError Inspect(const std::string& path, FileInfo* info) override {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return Failure(FileOperation::kOther, path);
    *info = InfoOf(status, path.c_str());
    TakeMarks(path.c_str(), info);
    return kIoOk;
  }

  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return Failure(FileOperation::kOther, path);
    *identity = IdentityOf(status);
    return kIoOk;
  }

  std::string ResolvedDirectory(const std::string& dir) override {
    char* resolved = realpath(dir.c_str(), nullptr);
    if (resolved == nullptr) return dir;
    std::string real(resolved);
    std::free(resolved);
    return real;
  }

  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    std::string name = path;
    for (int hops = 0;; ++hops) {
      if (IoError error = CheckLinksOnTheWay(name)) return error;
      struct stat status;
      if (lstat(name.c_str(), &status) != 0) {
        // A name that is not there, or cannot be looked at, is reported by what is done with it.
        if (hops == 0) break;
        return RefusedLink(path, "a symbolic link that leads nowhere");
      }
      // Root changes a file, or follows a link, only where nobody else may swap it for another.
      if (IoError error = CheckSafeForRoot(DirectoryOf(name))) return error;
      if (!S_ISLNK(status.st_mode)) break;
      if (IoError error = CheckLinkMayBeFollowed(name, status)) return error;
      if (hops == kMaxLinkHops) return RefusedLink(path, "a chain of symbolic links that loops");
      std::string target;
      if (IoError error = ReadLink(name, &target)) return error;
      // A relative target is taken from the link's own directory.
      if (target.empty() || target[0] != '/') target = DirectoryOf(name) + target;
      name = std::move(target);
    }
    *resolved = std::move(name);
    return kIoOk;
  }

  IoError CheckSafeForRoot(const std::string& directory) override {
    if (geteuid() != 0) return kIoOk;
    struct stat status;
    // A directory that cannot be looked at is reported by what is done in it.
    if (stat(directory.c_str(), &status) != 0) return kIoOk;
    // An access list's write entries show in the group bits, which stand for its mask.
    const bool owner_writes = status.st_uid != 0 && (status.st_mode & S_IWUSR) != 0;
    const bool others_write =
        (status.st_mode & S_ISVTX) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!owner_writes && !others_write) return kIoOk;
    char cause[112];
    if (owner_writes) {
      std::snprintf(cause, sizeof cause,
                    "belongs to user %lu, who is other than root and may write to it",
                    static_cast<unsigned long>(status.st_uid));
    } else {
      std::snprintf(cause, sizeof cause,
                    "users other than root may write to it, and it has no sticky bit");
    }
    return NoteRefusal(kAccessDenied, WithSeparator(directory), cause);
  }

  // In the order the system meets them when the copy is made: the mount, the directory's own
  // flags, its permission bits and access list; an append-only directory lets the copy be made,
  // but not renamed away or removed, so that it would stay.
  IoError CheckMayReplaceIn(const std::string& directory) override {
    const std::string named = WithSeparator(directory);
    struct statvfs volume;
    if (statvfs(directory.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
      return NoteFailure(ErrorNumberFromErrno(EROFS, FileOperation::kOther, named), named,
                         CauseOfErrno(EROFS));
    }
    FileInfo marks;
    TakeMarks(directory.c_str(), &marks);
    if (marks.immutable) return Unchangeable(named, "immutable (chattr +i)");
    if (marks.append_only) return Unchangeable(named, "append-only (chattr +a)");
    if (access(directory.c_str(), W_OK | X_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
      return Failure(FileOperation::kOther, named);
    }
    return kIoOk;
  }

  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (listing == nullptr) return Failure(FileOperation::kOther, WithSeparator(directory));
    names->clear();
    for (;;) {
      errno = 0;
      const struct dirent* entry = readdir(listing.get());
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->emplace_back(name);
    }
    return errno != 0 ? Failure(FileOperation::kRead, directory) : kIoOk;
  }

  IoError SyncDirectory(const std::string& directory) override {
    const Descriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory the user may write and enter but not list cannot be opened to sync it; the
    // data was synced and renamed, which is all that can be done there.
    if (fd.get() < 0 && errno == EACCES) return kIoOk;
    if (fd.get() < 0) return Failure(FileOperation::kOther, directory);
    // Some file systems cannot sync a directory; the rename is then as durable as they make it.
    const bool failed = fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS;
    const int saved = errno;
    if (failed) {
      return NoteFailure(ErrorNumberFromErrno(saved, FileOperation::kWrite, directory), directory,
                         CauseOfErrno(saved));
    }
    return kIoOk;
  }

  std::optional<std::string> CurrentDir() override {
    std::vector<char> buffer(256);
    for (;;) {
      if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
      if (errno != ERANGE) {
        NoteFailure(kPathNotFound, "",
                    errno == ENOENT ? "the current directory is no longer there"
                                    : "the current directory is out of reach");
        return std::nullopt;
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  IoError ChangeDir(const std::string& directory) override {
    if (IoError error = CheckLinksOnTheWay(WithSeparator(directory))) return error;
    if (chdir(directory.c_str()) == 0) return kIoOk;
    // Named with a separator at its end, a missing directory is a missing path, not a file.
    return Failure(FileOperation::kOther, directory + "/");
  }

 private:
  // Opens without waiting, so that a pipe or a device cannot hold the program up, and keeps only
  // a regular file; the descriptor then blocks again, as files always do.
  static IoError Open(const std::string& path, int flags, std::unique_ptr<File>* file,
                      mode_t permissions = 0666) {
    Descriptor fd;
    for (;;) {
      fd.reset(open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, permissions));
      if (fd.get() >= 0) break;
      if (errno == EINTR) continue;
      // Only what is not a regular file fails so: a pipe without a reader, an absent device.
      if (errno == ENXIO) return NotARegularFile(path);
      return Failure(FileOperation::kOther, path);
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return Failure(FileOperation::kOther, path);
    if (!S_ISREG(info.st_mode)) return NotARegularFile(path);
    const int status_flags = fcntl(fd.get(), F_GETFL);
    if (status_flags < 0 || fcntl(fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
      return Failure(FileOperation::kOther, path);
    }
    *file = std::make_unique<PosixFile>(path, fd.release());
    return kIoOk;
  }

  // The marks that keep even root from replacing a file or changing a directory's names (chattr
  // +i, +a), from the name, without opening it, where the file system reports them.
  static void TakeMarks(const char* name, FileInfo* info) {
    struct statx extended;
    if (statx(AT_FDCWD, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE, &extended) != 0) return;
    const std::uint64_t marks = extended.stx_attributes_mask & extended.stx_attributes;
    info->immutable = (marks & STATX_ATTR_IMMUTABLE) != 0;
    info->append_only = (marks & STATX_ATTR_APPEND) != 0;
  }

  // A directory whose flags keep even root from changing its names: refused as the system
  // refuses it.
  static IoError Unchangeable(const std::string& directory, std::string_view cause) {
    return NoteFailure(ErrorNumberFromErrno(EPERM, FileOperation::kOther, directory), directory,
                       cause);
  }

  // A directory, a pipe or a device where a file is wanted: refused, as writing to it would be.
  static IoError NotARegularFile(const std::string& path) {
    return NoteFailure(ErrorNumberFromErrno(EACCES, FileOperation::kOther, path), path,
                       "not a regular file");
  }

  // A link the program will not follow, as the system refuses a loop.
  // As the kernel's protected_symlinks rule has it, whether or not the kernel applies it: in a
  // sticky directory that anyone may write, a link is followed only when it belongs to the user
  // who runs the program or to the directory's owner; anyone else may have planted it there.
  static IoError CheckLinkMayBeFollowed(const std::string& link, const struct stat& status) {
    const std::string holder = DirectoryOf(link);
    struct stat directory;
    if (stat(holder.empty() ? "." : holder.c_str(), &directory) != 0) return kIoOk;
    const bool open_sticky = (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (!open_sticky || status.st_uid == geteuid() || status.st_uid == directory.st_uid) {
      return kIoOk;
    }
    return NoteRefusal(kAccessDenied, link,
                       "a symbolic link of another user in a sticky directory anyone may write");
  }

  // Holds every link that the directory part of `path` leads through to the rules a link at its
  // end is held to, as the system meets them: a link in the middle, such as a directory another
  // user linked into a sticky directory anyone may write, is followed by the system without
  // asking, and the links its own target leads through are met in turn. A part that is not
  // there, or cannot be looked at, and a loop, are reported by what is done with the name.
  IoError CheckLinksOnTheWay(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    // Reached so far: no part of it is a link, so the system takes each ".." in it from the
    // directory before, as written. Empty for the current directory.
    std::string reached = !directory.empty() && directory[0] == '/' ? "/" : "";
    std::vector<std::string> ahead;  // the parts still to go, the next one last
    PushParts(directory, &ahead);
    for (int hops = 0; !ahead.empty();) {
      const std::string part = std::move(ahead.back());
      ahead.pop_back();
      if (part.empty() || part == ".") continue;
      const std::string holder = reached.empty() ? "." : reached;
      std::string next = reached.empty() ? part : WithSeparator(reached) + part;
      struct stat status;
      if (lstat(next.c_str(), &status) != 0) return kIoOk;
      if (!S_ISLNK(status.st_mode)) {
        reached = std::move(next);
        continue;
      }
      if (IoError error = CheckSafeForRoot(holder)) return error;
      if (IoError error = CheckLinkMayBeFollowed(next, status)) return error;
      if (++hops > kMaxLinkHops) return kIoOk;
      std::string target;
      if (IoError error = ReadLink(next, &target)) return error;
      if (!target.empty() && target[0] == '/') reached = "/";
      PushParts(target, &ahead);
    }
    return kIoOk;
  }

  // Puts the parts of a name onto `ahead`, so that its first part is taken next.
  static void PushParts(const std::string& name, std::vector<std::string>* ahead) {
    const std::vector<std::string> parts = HostNameParts(name, kPosixPaths);
    ahead->insert(ahead->end(), parts.rbegin(), parts.rend());
  }

  static IoError RefusedLink(const std::string& path, std::string_view cause) {
    return NoteFailure(ErrorNumberFromErrno(ELOOP, FileOperation::kOther, path), path, cause);
  }

  static IoError ReadLink(const std::string& path, std::string* target) {
    std::vector<char> buffer(256);
    for (;;) {
      const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return Failure(FileOperation::kOther, path);
      if (static_cast<std::size_t>(n) < buffer.size()) {
        target->assign(buffer.data(), static_cast<std::size_t>(n));
        return kIoOk;
      }
      buffer.resize(buffer.size() * 2);
    }
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace btq
