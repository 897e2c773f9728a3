#include <string>
#include <string_view>

#include "files/path.h"

namespace btq {

const HostPaths kHostPaths = kPosixPaths;

// The parts are taken as the name spells them: ".." takes back the part before it, whatever
// that part is on the disk, and at the root stays at the root, as the system does there.
std::string DirectorySpelling(std::string_view base, std::string_view directory) {
  return AbsoluteHostDir(directory, base, kPosixPaths);
}

std::optional<std::string> DirectoryNameProblem(std::string_view) { return std::nullopt; }

}  // namespace btq
