#pragma once

#include <string_view>

namespace btq {

// Where a run from the command line writes its lines; each is given without its line end.
class LineOutput {
 public:
  virtual void Out(std::string_view line) = 0;  // standard output
  virtual void Err(std::string_view line) = 0;  // standard error

 protected:
  ~LineOutput() = default;
};

}  // namespace btq
