#pragma once

#include <string_view>

namespace btq {

// Where a run from the command line writes its lines; each is given without its line end.
class LineOutput {
 public:
  virtual void Out(std::string_view line) = 0;  // standard output
  virtual void Err(std::string_view line) = 0;  // standard error
  // A JSON object on standard output, which is UTF-8 where the other lines are not (Windows).
  virtual void OutJson(std::string_view line) { Out(line); }

 protected:
  ~LineOutput() = default;
};

}  // namespace btq
