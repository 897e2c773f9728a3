#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/path.h"
#include "files/posix_error.h"

namespace btq {

const char kDirSeparator = '/';

namespace {

int Fd(FileHandle file) { return static_cast<int>(file.value); }

class PosixFileSystem final : public FileSystem {
 public:
  // A directory opens for reading here, but it is no file: refused with access denied, as
  // writing to it is, so that a probe for a file does not take a directory for one.
  IoError OpenRead(const std::string& path, FileHandle* file) override {
    if (IoError error = Open(path, O_RDONLY, file)) return error;
    struct stat info;
    if (fstat(Fd(*file), &info) != 0 || !S_ISDIR(info.st_mode)) return kIoOk;
    const IoError close_error = Close(*file);
    *file = FileHandle{};
    if (close_error != kIoOk) return close_error;
    return ErrorNumberFromErrno(EISDIR, FileOperation::kOther, path);
  }

  IoError Create(const std::string& path, CreateMode mode, FileHandle* file) override {
    int flags = O_WRONLY | O_CREAT;
    switch (mode) {
      case CreateMode::kReplace:
        flags |= O_TRUNC;
        break;
      case CreateMode::kReplaceNoFollow:
        flags |= O_TRUNC | O_NOFOLLOW;
        break;
      case CreateMode::kExclusive:
        flags |= O_EXCL;
        break;
    }
    return Open(path, flags, file);
  }

  // Read and write, as appending first looks at the file's last bytes.
  IoError OpenWrite(const std::string& path, FileHandle* file) override {
    return Open(path, O_RDWR, file);
  }

  IoError Read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    for (;;) {
      const ssize_t n = read(Fd(file), buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return kIoOk;
      }
      if (errno != EINTR) return Failure(FileOperation::kRead);
    }
  }

  IoError Write(FileHandle file, const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(Fd(file), bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failure(FileOperation::kWrite);
      if (n == 0) return kDiskWriteError;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return kIoOk;
  }

  IoError Seek(FileHandle file, std::uint64_t offset) override {
    if (lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return Failure(FileOperation::kOther);
    }
    return kIoOk;
  }

  IoError Size(FileHandle file, std::uint64_t* size) override {
    struct stat info;
    if (fstat(Fd(file), &info) != 0) return Failure(FileOperation::kOther);
    *size = static_cast<std::uint64_t>(info.st_size);
    return kIoOk;
  }

  IoError Truncate(FileHandle file, std::uint64_t size) override {
    if (ftruncate(Fd(file), static_cast<off_t>(size)) != 0) return Failure(FileOperation::kWrite);
    return kIoOk;
  }

  IoError Sync(FileHandle file) override {
    if (fsync(Fd(file)) != 0) return Failure(FileOperation::kWrite);
    return kIoOk;
  }

  void StartWriteOut(FileHandle file) override {
    sync_file_range(Fd(file), 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // Errors reported by close belong to data written before it.
  IoError Close(FileHandle file) override {
    if (close(Fd(file)) != 0 && errno != EINTR) return Failure(FileOperation::kWrite);
    return kIoOk;
  }

  IoError CopyAttributes(FileHandle file, const FileInfo& like) override {
    // The owner only where the process may give it; the permission bits always.
    if (fchown(Fd(file), like.owner, like.group) != 0 && errno != EPERM) {
      return Failure(FileOperation::kOther);
    }
    if (fchmod(Fd(file), static_cast<mode_t>(like.mode)) != 0) {
      return Failure(FileOperation::kOther);
    }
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
    info->mode = status.st_mode & 07777;
    info->owner = status.st_uid;
    info->group = status.st_gid;
    info->device = status.st_dev;
    // Write permission taken away by the user, whoever runs the program (root included).
    info->read_only =
        (status.st_mode & S_IWUSR) == 0 || (access(path.c_str(), W_OK) != 0 && errno == EACCES);
    return kIoOk;
  }

  IoError SyncDirectory(const std::string& directory) override {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory the user may write and enter but not list cannot be opened to sync it; the
    // data was synced and renamed, which is all that can be done there.
    if (fd < 0 && errno == EACCES) return kIoOk;
    if (fd < 0) return Failure(FileOperation::kOther, directory);
    // Some file systems cannot sync a directory; the rename is then as durable as they make it.
    const bool failed = fsync(fd) != 0 && errno != EINVAL && errno != EROFS;
    const int saved = errno;
    close(fd);
    if (failed) return ErrorNumberFromErrno(saved, FileOperation::kWrite, directory);
    return kIoOk;
  }

  std::optional<std::string> CurrentDir() override {
    std::vector<char> buffer(256);
    for (;;) {
      if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
      if (errno != ERANGE) return std::nullopt;  // removed, or out of reach
      buffer.resize(buffer.size() * 2);
    }
  }

  IoError ChangeDir(const std::string& directory) override {
    if (chdir(directory.c_str()) == 0) return kIoOk;
    // Named with a separator at its end, a missing directory is a missing path, not a file.
    return Failure(FileOperation::kOther, directory + "/");
  }

 private:
  IoError Open(const std::string& path, int flags, FileHandle* file) {
    for (;;) {
      const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file->value = fd;
        return kIoOk;
      }
      if (errno != EINTR) return Failure(FileOperation::kOther, path);
    }
  }

  static IoError Failure(FileOperation operation, const std::string& path = "") {
    return ErrorNumberFromErrno(errno, operation, path);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace btq
