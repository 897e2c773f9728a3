#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace btq::bench {

inline constexpr std::string_view kEntryTitle = "`0Beyond The Quarry";

// Writes a module list of `lines` lines of 50 bytes or so, CR LF ended, other modules' entries
// but for this module's two lines (`entry_command`, then kEntryTitle) in the middle; with an
// empty `entry_command`, other modules' entries only.
void WriteLargeList(const std::string& path, long lines, const std::string& entry_command);

// Writes a module list of one line of `bytes` bytes, CR LF ended, followed by this module's two
// lines, or with an empty `entry_command` by a title line: every scan of the list goes through
// the long line.
void WriteLongLineList(const std::string& path, std::uint64_t bytes,
                       const std::string& entry_command);

// Copies a file in large blocks, replacing `to`.
void CopyFile(const std::string& from, const std::string& to);

std::uint64_t FileSize(const std::string& path);

}  // namespace btq::bench
