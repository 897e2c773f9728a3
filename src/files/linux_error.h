#pragma once

#include <string>
#include <string_view>

#include "base/io_error.h"

namespace btq {

// What a failed call was doing: a failed read and a failed write of the device are told apart.
enum class FileOperation { kRead, kWrite, kOther };

// The one place where errno becomes the program's error number. `path` is the name the call was
// about, used to tell a missing file (2) from a missing directory (3).
IoError ErrorNumberFromErrno(int errno_value, FileOperation operation, const std::string& path);

// What errno says, in a few words, for the line that names a failure ("permission denied").
std::string_view CauseOfErrno(int errno_value);

}  // namespace btq
