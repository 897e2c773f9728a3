/*
 * Hands the parser the arguments alone, without the environment, skipping the program's name.
 */
#include <string>
#include <vector>

#include "menu/arguments.h"

namespace btq {

CommandLine ReadArguments(int argc, char** argv) {
  return ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace btq
