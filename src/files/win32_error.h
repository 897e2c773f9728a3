#pragma once

#include <cstdint>

#include "base/io_error.h"

namespace btq {

// The one place where a Windows error code (GetLastError) becomes the program's error number.
// Windows keeps the DOS numbers for the common failures, so most pass as they are.
IoError ErrorNumberFromWin32(std::uint32_t win32_error);

}  // namespace btq
