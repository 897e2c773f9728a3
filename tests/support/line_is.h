#pragma once

#include <string>
#include <string_view>

#include "files/text_file.h"

namespace btq::testing {

// The line test of a scan for one line: the line whose first 255 characters are `head`.
class LineIs final : public LineTest {
 public:
  explicit LineIs(std::string head) : head_(std::move(head)) {}
  bool Matches(std::string_view head) const override { return head == head_; }

 private:
  std::string head_;
};

}  // namespace btq::testing
