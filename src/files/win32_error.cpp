#include "files/win32_error.h"

#include <windows.h>

namespace btq {

IoError ErrorNumberFromWin32(std::uint32_t win32_error) {
  switch (win32_error) {
    case ERROR_SUCCESS:
      return kIoOk;
    // The DOS numbers themselves.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SAME_DEVICE:
      return static_cast<IoError>(win32_error);
    // A name the system cannot take or a drive that is not there: the path is not found, as a
    // name too long is on POSIX.
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    // A file that exists where none may, or one held open by another program: access denied,
    // as the create and replace calls promise.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANT_ACCESS_FILE:
      return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskWriteError;
    // The device errors: the DOS critical-error codes, 19 to 31, shown as 150 to 162.
    case ERROR_WRITE_PROTECT:
      return kDiskWriteProtected;
    case ERROR_NOT_READY:
      return kDriveNotReady;
    case ERROR_WRITE_FAULT:
      return kWriteFault;
    case ERROR_READ_FAULT:
      return kReadFault;
    case ERROR_GEN_FAILURE:
    default:
      return kGeneralFailure;
  }
}

}  // namespace btq
