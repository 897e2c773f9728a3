#include <string>
#include <string_view>

#include "files/path.h"

namespace btq {

// On Windows a game directory is spelt as it is typed, with the separator added; its one
// spelling there (both separators, drive letters, long-name prefixes and the case the file
// system stores) has rules of its own.
std::string DirectorySpelling(std::string_view, std::string_view directory) {
  return WithSeparator(std::string(directory));
}

}  // namespace btq
