#pragma once

#include <string>

namespace btq {

// The platform's directory separator; the build picks the file that defines it.
extern const char kDirSeparator;

// Appends the directory separator unless `directory` already ends with one. Names are not cut:
// a cut name would open another file than the one meant.
inline std::string WithSeparator(std::string directory) {
  if (directory.empty() || directory.back() != kDirSeparator) directory.push_back(kDirSeparator);
  return directory;
}

}  // namespace btq
