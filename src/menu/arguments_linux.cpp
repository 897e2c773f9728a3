/*
 * Gathers the words after the program's name and three environment settings, has ParseCommandLine
 * judge them, and adds the home directory to the result.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line_parser.h"
#include "menu/arguments.h"

namespace btq {

CommandLine ReadArguments(int argc, char** argv) {
  const char* drives = std::getenv(kDrivesVariable);
  const char* dosbox_conf = std::getenv(kDosBoxConfVariable);
  const char* code_page = std::getenv(kCodePageVariable);
  const char* home = std::getenv("HOME");
  // An unset variable goes in as nullopt and one set to nothing as an empty text, so the parser
  // can tell them apart.
  CommandLine command_line =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                       drives ? std::optional<std::string_view>(drives) : std::nullopt,
                       dosbox_conf ? std::optional<std::string_view>(dosbox_conf) : std::nullopt,
                       code_page ? std::optional<std::string_view>(code_page) : std::nullopt);
  if (home != nullptr) command_line.home = home;
  return command_line;
}

}  // namespace btq
