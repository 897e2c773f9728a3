#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/stop.h"

namespace btq::testing {

// A stop handler for death tests: writes on standard error only the line that names the failure
// the program stops for, as a run from the command line names it ("btqcfg: PATH: cause").
class FailureToStderr final : public StopHandler {
 public:
  void Shutdown(std::string_view) override {
    const std::optional<FailureNote> failure = FailureOfThisStop();
    if (!failure) return;
    std::fputs("btqcfg: ", stderr);
    if (!failure->path.empty()) {
      std::fprintf(stderr, "%.*s: ", static_cast<int>(failure->path.size()), failure->path.data());
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(failure->cause.size()), failure->cause.data());
  }
};

}  // namespace btq::testing
