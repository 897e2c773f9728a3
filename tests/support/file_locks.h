#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace btq::testing {

// Whether some process holds a lock (flock) on the file, by the kernel's own table of locks, which
// can be read without taking part in the locking.
inline bool Locked(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return false;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234567 0 EOF"
    if (line.find("FLOCK") == std::string::npos) continue;
    const std::size_t colon = line.rfind(':', line.find(" 0 EOF"));
    if (colon == std::string::npos) continue;
    if (std::strtoull(line.c_str() + colon + 1, nullptr, 10) == file.st_ino) return true;
  }
  return false;
}

}  // namespace btq::testing
