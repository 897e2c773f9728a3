#include "files/win32_error.h"

#include <windows.h>

#include <cstdio>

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

std::string_view CauseOfWin32(std::uint32_t win32_error) {
  switch (win32_error) {
    case ERROR_FILE_NOT_FOUND:
      return "no such file";
    case ERROR_PATH_NOT_FOUND:
      return "no such directory";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_NOT_SAME_DEVICE:
      return "on another drive";
    case ERROR_INVALID_DRIVE:
      return "no such drive";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "a name the system cannot take";
    case ERROR_FILENAME_EXCED_RANGE:
      return "name too long";
    case ERROR_DIRECTORY:
      return "not a directory";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "no such network path";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "already there";
    case ERROR_SHARING_VIOLATION:
      return "held open by another program";
    case ERROR_LOCK_VIOLATION:
      return "held by another run";
    case ERROR_CANT_ACCESS_FILE:
      return "cannot be opened";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no space left";
    case ERROR_WRITE_PROTECT:
      return "write-protected";
    case ERROR_NOT_READY:
      return "device not ready";
    case ERROR_WRITE_FAULT:
      return "write fault";
    case ERROR_READ_FAULT:
      return "read fault";
    case ERROR_GEN_FAILURE:
      return "device failure";
    default: {
      // One failure is named at a time, and the program has one thread.
      static char cause[48];
      std::snprintf(cause, sizeof cause, "failure of the system (error %lu)",
                    static_cast<unsigned long>(win32_error));
      return cause;
    }
  }
}

}  // namespace btq
