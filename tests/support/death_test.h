#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace btq::testing {

// A death-test matcher for exactly these bytes on standard error, and nothing else.
inline ::testing::Matcher<const std::string&> Exactly(const std::string& bytes) {
  return ::testing::Matcher<const std::string&>(bytes);
}

// Inside a death-test statement: what the child writes to standard output goes to standard error,
// the one stream a death test sees.
inline void SendStdoutToStderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace btq::testing
