#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Whether `c` separates the parts of a host name: the host's separator, and on a host with drive
// letters '/' too.
bool IsHostSeparator(char c, const HostPaths& paths = kHostPaths);

// Whether `text` starts with a letter and a colon, as a name on a drive does.
bool StartsWithDriveLetter(std::string_view text);

// The non-empty parts between the separators of a relative name, each whole however many bytes
// its characters take.
std::vector<std::string> HostNameParts(std::string_view relative,
                                       const HostPaths& paths = kHostPaths);

// The parts with "." and ".." taken out, each ".." taking back the part before it; one at the
// root stays there.
std::vector<std::string> WithoutDotParts(std::vector<std::string> parts);

// Whether `path` names a directory from a root of its own: "/" on POSIX; "C:\" or
// "\\server\share" on a host with drive letters, where "\" alone is the root of the current
// drive and so not absolute.
bool IsAbsoluteHostName(std::string_view path, const HostPaths& paths = kHostPaths);

// `path` as an absolute host directory ending with the separator, without "." or ".." parts and
// doubled separators; a relative one is taken from `current_dir`. A ".." at the root stays there.
std::string AbsoluteHostDir(std::string_view path, std::string_view current_dir,
                            const HostPaths& paths = kHostPaths);

}  // namespace btq
