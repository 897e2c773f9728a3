#pragma once

#include <string>

namespace btq::testing {

// The entries of `count` other modules, as a list holds them: some 60 bytes a line, so that a
// few of them make up a sector. `tag` tells one run of them from another.
inline std::string OtherModules(int count, const std::string& tag = "mod") {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += "/srv/bbs/doors/" + tag + std::to_string(i) +
             "/MOD.EXE * /srv/bbs/vorn/\r\n`0Module " + std::to_string(i) + "\r\n";
  }
  return lines;
}

}  // namespace btq::testing
