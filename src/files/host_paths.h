#pragma once

#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace btq {

// Whether two names, or two starts of names, name the same thing on the host.
using SameName = bool (*)(std::string_view a, std::string_view b);

std::size_t OneByteEach(std::string_view name);
bool SameBytes(std::string_view a, std::string_view b);
// Equal but for the case of the letters A to Z.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// How the host names its files. A DOS emulator shows host folders as drives; the names the game
// sees are formed from these.
struct HostPaths {
  char separator;
  bool drive_letters;  // an absolute name starts with "C:\" (or "\\server\share"), and '/' is a
                       // separator too
  bool ignore_case;    // two names that differ only in case name the same file
  // In a code page of two-byte characters the second byte of one may be that of '\' or of a
  // letter, and is no character of its own.
  CharacterLength character_length;
  SameName same_name;  // as the host compares names: with ignore_case, as its file system folds
};

inline constexpr HostPaths kPosixPaths{'/', false, false, OneByteEach, SameBytes};
// Windows in a code page of one byte for each character.
inline constexpr HostPaths kWindowsPaths{'\\', true, true, OneByteEach, SameIgnoringAsciiCase};

// The platform's; the build picks the file that defines it. On Windows it walks and compares
// names in the program's code page.
extern const HostPaths kHostPaths;

// Whether the last character of `name` is `c`, a character of one byte.
bool EndsWithCharacter(std::string_view name, char c, const HostPaths& paths = kHostPaths);

// Where the last character `c` (of one byte) of `name` is; npos for none.
std::size_t LastCharacterAt(std::string_view name, char c, const HostPaths& paths = kHostPaths);

// How many bytes at the start of `name` the folder `folder` (ending with the separator) takes
// when `name` lies in it, as the host compares names; 0 when it does not.
std::size_t FolderPrefixLength(std::string_view name, std::string_view folder,
                               const HostPaths& paths = kHostPaths);

}  // namespace btq
