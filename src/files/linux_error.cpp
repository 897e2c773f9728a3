/*
 * Turns an errno value into the program's error number and into a few words for a message. Both
 * functions are switches with a general answer for values they do not list, so an unexpected errno
 * still gives a usable result. Only the number for ENOENT needs a look at the file system; the
 * rest follows from the arguments.
 */
#include "files/linux_error.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdio>

namespace btq {
namespace {

// Cuts the path at its last slash: "a/b.dat" gives "a", "/b.dat" gives "/" and "b.dat" gives ".".
// A link to a directory counts, since stat follows it; a stat that fails for whatever reason
// counts as no directory.
bool DirectoryOfExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat info;
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

IoError ErrorNumberFromErrno(int errno_value, FileOperation operation, const std::string& path) {
  switch (errno_value) {
    case ENOENT:
      // The directory is looked at after the failed call, so the answer tells how things stand
      // now. This stat may change errno itself, which does no harm to the value passed in.
      return DirectoryOfExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
    case ELOOP:
    // On Linux this is the same number as EAGAIN, so a label for EAGAIN beside it would not
    // compile.
    case EWOULDBLOCK:  // a lock that another run holds
      return kAccessDenied;
    case EXDEV:
      return kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kDiskWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case EIO:
      if (operation == FileOperation::kWrite) return kWriteFault;
      if (operation == FileOperation::kRead) return kReadFault;
      return kGeneralFailure;
    default:
      return kGeneralFailure;
  }
}

std::string_view CauseOfErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return "no such file or directory";
    case ENOTDIR:
      return "a part of the path is not a directory";
    case ENAMETOOLONG:
      return "name too long";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "a directory, not a file";
    case ETXTBSY:
    case EBUSY:
      return "busy";
    case EEXIST:
      return "already there";
    case ELOOP:
      return "a symbolic link, which is not followed";
    case EWOULDBLOCK:
      return "held by another run";
    case EXDEV:
      return "on another file system";
    case ENOSPC:
      return "no space left";
    case EDQUOT:
      return "disk quota used up";
    case EFBIG:
      return "file too large";
    case EROFS:
      return "read-only file system";
    case ENXIO:
    case ENODEV:
      return "no such device";
    case ENOMEDIUM:
      return "no medium";
    case EIO:
      return "input/output error";
    default: {
      // One failure is named at a time, and the program has one thread.
      static char cause[48];
      // The longest int, -2147483648, makes 41 characters and the terminator, which fits. The view
      // returned points into this buffer, so the next unlisted errno overwrites its text.
      std::snprintf(cause, sizeof cause, "failure of the system (errno %d)", errno_value);
      return cause;
    }
  }
}

}  // namespace btq
