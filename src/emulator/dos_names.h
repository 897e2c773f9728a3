#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace btq {

// DOS's upper case: the letters a to z, and nothing else.
char DosUpperCase(char c);

// What keeps `name` from being a file or directory name of DOS, or nothing when it is one: one
// to eight characters, then optionally a dot and one to three more; none of them a space, a
// control character, a character above 126 (what it shows depends on the emulator's code page),
// a dot elsewhere, or one of "*+,/:;<=>?[\]|.
std::optional<std::string> DosNameProblem(std::string_view name);

// Whether two names are the same to DOS: equal but for the case of the letters A to Z.
bool SameDosName(std::string_view a, std::string_view b);

// The longest full file name that DOS takes ("D:\VORN\3rdparty.dat"): its MAXPATH of 80 with the
// terminating NUL. DOSBox takes two more, which real DOS and DOSEMU2 do not.
inline constexpr std::size_t kMaxDosFileName = 79;

// What keeps the file `name` in the DOS directory `dos_dir` ("D:\VORN\", or as the entry spells
// it) from having a full name that DOS takes, or nothing: its length.
std::optional<std::string> DosFileNameProblem(std::string_view dos_dir, std::string_view name);

// A DOS path read: its drive and its directory parts from the root, "." and ".." taken out as DOS
// does (".." at the root stays there).
struct DosPath {
  char drive = 0;
  std::vector<std::string> parts;
};

// The path in its one form, as DOS itself names it: the drive, a colon, a backslash, and each part
// in upper case followed by a backslash ("D:\VORN\").
std::string DosSpelling(const DosPath& path);

// Whether DOS takes `c` for a separator of a path's parts: '\', and '/' as well.
bool IsDosSeparator(char c);

// `typed` with each '/' turned into '\': a DOS path as the game splits it, whatever DOS itself
// takes.
std::string WithDosSeparators(std::string_view typed);

}  // namespace btq
