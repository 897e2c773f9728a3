#pragma once

#include <string>

#include "console/file_system.h"
#include "console/terminal.h"

namespace btq {

// The platform's own terminal and file services, and its directory separator. One
// implementation of each per platform; the build picks the files.
Terminal& SystemTerminal();
FileSystem& SystemFileSystem();
extern const char kDirSeparator;

// Appends the directory separator unless `directory` already ends with one. Names are not cut:
// a cut name would open another file than the one meant.
inline std::string WithSeparator(std::string directory) {
  if (directory.empty() || directory.back() != kDirSeparator) directory.push_back(kDirSeparator);
  return directory;
}

}  // namespace btq
