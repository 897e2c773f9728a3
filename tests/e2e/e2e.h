#pragma once

#include <string>

#include "support/pty_session.h"

namespace btq::testing {

// The program under test, as the build made it.
inline std::string ProgramPath() { return BTQCFG_PROGRAM; }

inline constexpr char kMenuPrompt[] = "Pick one -> ";
inline constexpr char kPause[] = "<hit a key>";

// Keys as a terminal sends them.
inline constexpr char kF1[] = "\x1bOP";
inline constexpr char kUp[] = "\x1b[A";
inline constexpr char kEnter[] = "\r";

}  // namespace btq::testing
