/*
 * No stream counts as a console here, so writing to one fails with ENOTTY.
 */
#include <cerrno>

#include "cli/console_stream.h"

namespace btq {

bool IsConsole(std::FILE*) { return false; }

bool WriteToConsole(std::FILE*, std::string_view, TextSpelling) {
  errno = ENOTTY;
  return false;
}

}  // namespace btq
