/*
 * Maps an errno value to the program's own error numbers, using the operation only to tell EIO
 * cases apart and the path only to split ENOENT in two.
 */
#include "files/posix_error.h"

#include <errno.h>
#include <sys/stat.h>

namespace btq {
namespace {

// "a/b" is looked up in "a" and a bare "b" in "."; "/b" needs its own case, since cutting at slash
// 0 would leave an empty name.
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
      // The system gives ENOENT for a missing file and a missing directory alike, so the directory
      // is looked up now, after the failure.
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
    // MakeOwnCopy relies on this number for a taken name: it tries another name on kAccessDenied
    // alone.
    case EEXIST:
    case ELOOP:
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

}  // namespace btq
