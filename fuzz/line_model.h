#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace btq {

// The line rules of the program's text files, written as plainly as possible, for fuzz targets
// to compare the real reader with: the data ends at the first Ctrl-Z or at the physical end; a
// line ends at a CR, and an LF right after that CR belongs to the line end; an LF anywhere else
// is an ordinary character; the physical end ends the last line.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
  const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < data.size()) {
    std::string line;
    while (at < data.size() && data[at] != '\r') line.push_back(data[at++]);
    if (at < data.size()) {
      ++at;  // the CR
      if (at < data.size() && data[at] == '\n') ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace btq
