#pragma once

#include <string>

#include "support/pty_session.h"

namespace btq::testing {

// The program under test, as the build made it.
inline std::string ProgramPath() { return BTQCFG_PROGRAM; }

inline constexpr char kMenuPrompt[] = "Pick one -> ";
inline constexpr char kPause[] = "<hit a key>";

// How many times `what` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Keys as a terminal sends them.
inline constexpr char kF1[] = "\x1bOP";
inline constexpr char kUp[] = "\x1b[A";
inline constexpr char kEnter[] = "\r";

}  // namespace btq::testing
