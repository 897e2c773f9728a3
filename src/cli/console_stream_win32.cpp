/*
 * Finds the console handle behind a C stream and sends text to it in the code page its spelling
 * calls for, with a failure left in errno.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <io.h>

#include <cerrno>

#include "base/code_page_win32.h"
#include "cli/console_stream.h"
#include "console/windows_console.h"

namespace btq {
namespace {

HANDLE HandleOf(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  // _fileno gives a negative number for a standard stream with no file behind it.
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

bool IsConsole(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = HandleOf(stream);
  // GetConsoleMode fails for a file or a pipe, so redirected output gives false.
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool WriteToConsole(std::FILE* stream, std::string_view text, TextSpelling spelling) {
  const unsigned code_page = spelling == TextSpelling::kUtf8 ? CP_UTF8 : ProgramCodePage();
  if (WriteToConsole(HandleOf(stream), text, code_page)) return true;
  errno = EIO;
  return false;
}

}  // namespace btq
