#pragma once

#include <cstdint>
#include <string_view>

#include "base/io_error.h"

namespace btq {

// The one place where a Windows error code (GetLastError) becomes the program's error number.
// Windows keeps the DOS numbers for the common failures, so most pass as they are.
IoError ErrorNumberFromWin32(std::uint32_t win32_error);

// What the Windows error code says, in a few words, for the line that names a failure.
std::string_view CauseOfWin32(std::uint32_t win32_error);

}  // namespace btq
