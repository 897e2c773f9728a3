#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/arguments.h"

namespace btq {

CommandLine ReadArguments(int argc, char** argv) {
  const char* drives = std::getenv(kDrivesVariable);
  return ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                          drives ? std::optional<std::string_view>(drives) : std::nullopt);
}

}  // namespace btq
