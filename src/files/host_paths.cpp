#include "files/host_paths.h"

#include <algorithm>

namespace btq {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the character at `at`, never beyond the end.
std::size_t CharacterAt(std::string_view name, std::size_t at, const HostPaths& paths) {
  const std::size_t length = paths.character_length(name.substr(at));
  return length == 0 ? 1 : std::min(length, name.size() - at);
}

}  // namespace

std::size_t OneByteEach(std::string_view) { return 1; }

bool SameBytes(std::string_view a, std::string_view b) { return a == b; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::size_t LastCharacterAt(std::string_view name, char c, const HostPaths& paths) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = 0; at < name.size(); at += CharacterAt(name, at, paths)) {
    if (name[at] == c && CharacterAt(name, at, paths) == 1) last = at;
  }
  return last;
}

bool EndsWithCharacter(std::string_view name, char c, const HostPaths& paths) {
  return !name.empty() && LastCharacterAt(name, c, paths) == name.size() - 1;
}

std::size_t FolderPrefixLength(std::string_view name, std::string_view folder,
                               const HostPaths& paths) {
  // The folder ends with a separator, so the part of the name that names it ends after one; the
  // host's comparison may take a spelling of another length for it.
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = CharacterAt(name, at, paths);
    const bool separator =
        length == 1 && (name[at] == paths.separator || (paths.drive_letters && name[at] == '/'));
    at += length;
    if (!separator) continue;
    const std::string_view start = name.substr(0, at);
    if (paths.ignore_case ? paths.same_name(start, folder) : start == folder) return at;
  }
  return 0;
}

}  // namespace btq
