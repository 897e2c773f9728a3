/*
 * Generates synthetic module lists, either many short lines or one huge line, and copies and sizes
 * them. Both writers stream straight to disk, so memory stays small whatever the list's length,
 * and both end by throwing if the stream has failed.
 */
#include "large_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace btq::bench {

void WriteLargeList(const std::string& path, long lines, const std::string& entry_command) {
  std::ofstream list(path, std::ios::binary | std::ios::trunc);
  // Dividing by 4 and doubling keeps this even, as i is: 10 lines give 4, where a plain half, 5,
  // would never match.
  const long entry_at = lines / 2 / 2 * 2;  // on a pair boundary, so entries stay paired
  char line[64];
  for (long i = 0; i < lines; i += 2) {
    if (i == entry_at && !entry_command.empty()) {
      list << entry_command << "\r\n" << kEntryTitle << "\r\n";
      continue;
    }
    const long module = i / 2;
    std::snprintf(line, sizeof line, "/srv/bbs/mod/m%06ld/MODULE.EXE * /srv/bbs/vorn/\r\n", module);
    list << line;
    // An odd count ends on a command line without its title.
    if (i + 1 == lines) break;
    std::snprintf(line, sizeof line, "`0Add-on module number %06ld of the sample list\r\n", module);
    list << line;
  }
  // A failed write leaves the stream's error state set, so this one check covers the whole loop.
  if (!list.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteLongLineList(const std::string& path, std::uint64_t bytes,
                       const std::string& entry_command) {
  std::ofstream list(path, std::ios::binary | std::ios::trunc);
  const std::string block(1 << 20, 'x');
  for (std::uint64_t left = bytes; left > 0;) {
    // The last block may be short: 2.5 MiB goes out as 1, 1 and 0.5.
    const std::uint64_t take = std::min<std::uint64_t>(left, block.size());
    list.write(block.data(), static_cast<std::streamsize>(take));
    left -= take;
  }
  list << "\r\n";
  // Without the entry, the long line's title: an entry added after it is read in step.
  if (entry_command.empty()) {
    list << "`0Add-on module with a long command line\r\n";
  } else {
    list << entry_command << "\r\n" << kEntryTitle << "\r\n";
  }
  if (!list.flush()) throw std::runtime_error("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

}  // namespace btq::bench
