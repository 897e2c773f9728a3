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

// A name as DOS takes it in a path, which it cuts rather than refuses: the part before the dot cut
// to 8 characters, the part after it to 3, and a dot with nothing after it dropped
// ("OTHERPROG.EXE" is "OTHERPRO.EXE", "VORN." is "VORN"). "." and ".." stay as they are.
std::string DosCutName(std::string_view name);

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

// A path of a command line as DOS reads it where a program runs with the current directory
// `current` (a directory from the root): "D:\X" from the root of D:, "\X" from the root of the
// current drive, "D:X" from the current directory of D: (`current` on its own drive; the root of
// any other, where DOS starts each drive), and "X" from `current`; with '/' a separator too, each
// name cut as DOS cuts it (DosCutName), "." and ".." taken out. Nothing where two separators
// follow each other, or a name is none that DOS takes once cut.
std::optional<DosPath> ReadDosPathFrom(const DosPath& current, std::string_view path);

// `typed` with each '/' turned into '\': a DOS path as the game splits it, whatever DOS itself
// takes.
std::string WithDosSeparators(std::string_view typed);

}  // namespace btq
