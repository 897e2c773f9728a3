#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/host_paths.h"

namespace btq {

// The platform's directory separator; the build picks the file that defines it.
extern const char kDirSeparator;

// Appends the directory separator unless `directory` already ends with one. Names are not cut:
// a cut name would open another file than the one meant. Both walk the characters of the name.
inline std::string WithSeparator(std::string directory) {
  if (!EndsWithCharacter(directory, kDirSeparator)) directory.push_back(kDirSeparator);
  return directory;
}

// The directory part of a file's name, with its separator at the end; empty for a bare name.
inline std::string DirectoryOf(const std::string& path) {
  const std::size_t separator = LastCharacterAt(path, kDirSeparator);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The one spelling of a directory named `directory` from the directory `base` (which ends with
// the separator), so that one directory typed in several forms is named alike: absolute (a
// relative name is taken from `base`), without "." or ".." parts or doubled separators, and with
// one separator at its end. Links are not resolved: a directory reached through a link keeps the
// name it was given. The build picks the platform's rules. On Windows `/` is also a separator, a
// "\\?\" or "\\.\" prefix is dropped, a name from the root of the drive or relative to a drive is
// made absolute, the drive letter is in upper case, the server and share of a network name in
// lower case (the system keeps no case for them) and each part in the case the file system
// stores it; there the result is empty, with the failure noted, for a name the system cannot take
// or the program's code page cannot spell.
std::string DirectorySpelling(std::string_view base, std::string_view directory);

// What keeps the system from taking `directory` for the directory it names, or nothing. On
// Windows a part that holds a character no name may hold ('"', '*', ':', '<', '>', '?', '|' or
// a control character; the "\\?\" and "\\.\" prefixes and the colon of a drive aside), and
// one that is the name of a device ("CON", "NUL", "COM1", with or without an extension), which
// the system would open instead of a file there. Nothing on Linux, where only '/' and NUL divide
// names.
std::optional<std::string> DirectoryNameProblem(std::string_view directory);

}  // namespace btq
