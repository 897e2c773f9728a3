#pragma once

namespace btq {

// An error number as the program reports it: 0 for success, otherwise the DOS-style number of the
// runtime-error line (2 file not found, 3 path not found, 5 access denied, 101 disk full, ...).
using IoError = int;

inline constexpr IoError kIoOk = 0;
inline constexpr IoError kFileNotFound = 2;
inline constexpr IoError kPathNotFound = 3;
inline constexpr IoError kTooManyOpenFiles = 4;
inline constexpr IoError kAccessDenied = 5;
inline constexpr IoError kNotSameDevice = 17;
inline constexpr IoError kDiskWriteError = 101;
inline constexpr IoError kInvalidNumber = 106;
inline constexpr IoError kHeapOverflow = 203;  // out of memory
inline constexpr IoError kDiskWriteProtected = 150;
inline constexpr IoError kDriveNotReady = 152;
inline constexpr IoError kWriteFault = 160;
inline constexpr IoError kReadFault = 161;
inline constexpr IoError kGeneralFailure = 162;

}  // namespace btq
