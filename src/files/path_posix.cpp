#include <string>
#include <string_view>
#include <vector>

#include "files/path.h"

namespace btq {

// The parts are taken as the name spells them: ".." takes back the part before it, whatever
// that part is on the disk, and at the root stays at the root, as the system does there.
std::string DirectorySpelling(std::string_view base, std::string_view directory) {
  std::string whole = directory.starts_with('/') ? "" : std::string(base) + "/";
  whole.append(directory);
  std::vector<std::string_view> parts;
  const std::string_view name = whole;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string spelled = "/";
  for (std::string_view part : parts) {
    spelled.append(part);
    spelled.push_back('/');
  }
  return spelled;
}

}  // namespace btq
