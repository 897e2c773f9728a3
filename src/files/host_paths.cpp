#include "files/host_paths.h"

#include <algorithm>

namespace btq {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the character at `at`, never beyond the end.
std::size_t CharacterAt(std::string_view name, std::size_t at, const HostPaths& paths) {
  const std::size_t length = paths.character_length(name.substr(at));
  return length == 0 ? 1 : std::min(length, name.size() - at);
}

// Where the character after the one at `at` starts: a separator is a character of one byte, and
// only one that starts where a character does.
std::size_t NextCharacter(std::string_view path, std::size_t at, const HostPaths& paths) {
  const std::size_t length = paths.character_length(path.substr(at));
  return at + std::clamp<std::size_t>(length, 1, path.size() - at);
}

// A host name cut into the root it starts from (ending with the separator; empty for a relative
// name) and its parts.
struct HostName {
  std::string root;
  std::vector<std::string> parts;
};

HostName SplitHostName(std::string_view path, const HostPaths& paths) {
  HostName name;
  std::size_t at = 0;
  const std::string separator(1, paths.separator);
  if (paths.drive_letters && path.size() >= 3 && IsHostSeparator(path[0], paths) &&
      IsHostSeparator(path[1], paths) && !IsHostSeparator(path[2], paths)) {
    // "\\server\share\": the server and the share belong to the root.
    name.root = separator + separator;
    at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsHostSeparator(path[at], paths)) {
        const std::size_t next = NextCharacter(path, at, paths);
        name.root.append(path.substr(at, next - at));
        at = next;
      }
      name.root += separator;
      while (at < path.size() && IsHostSeparator(path[at], paths)) ++at;
    }
  } else if (paths.drive_letters && StartsWithDriveLetter(path) && path.size() >= 3 &&
             IsHostSeparator(path[2], paths)) {
    name.root = std::string(1, AsciiUpper(path[0])) + ":" + separator;
    at = 3;
  } else if (!path.empty() && IsHostSeparator(path[0], paths)) {
    name.root = separator;  // on a host with drive letters, the root of the current drive
    at = 1;
  }
  name.parts = HostNameParts(path.substr(at), paths);
  return name;
}

std::string Join(const HostName& name, char separator) {
  std::string joined = name.root;
  for (const std::string& part : name.parts) {
    joined += part;
    joined.push_back(separator);
  }
  return joined;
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

bool IsHostSeparator(char c, const HostPaths& paths) {
  return c == paths.separator || (paths.drive_letters && c == '/');
}

bool StartsWithDriveLetter(std::string_view text) {
  return text.size() >= 2 && IsLetter(text[0]) && text[1] == ':';
}

std::vector<std::string> HostNameParts(std::string_view relative, const HostPaths& paths) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t at = 0; at <= relative.size();) {
    if (at == relative.size() || IsHostSeparator(relative[at], paths)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      ++at;
    } else {
      const std::size_t next = NextCharacter(relative, at, paths);
      part.append(relative.substr(at, next - at));
      at = next;
    }
  }
  return parts;
}

std::vector<std::string> WithoutDotParts(std::vector<std::string> parts) {
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  return kept;
}

bool IsAbsoluteHostName(std::string_view path, const HostPaths& paths) {
  const HostName name = SplitHostName(path, paths);
  return !name.root.empty() && (!paths.drive_letters || name.root.size() > 1);
}

std::string AbsoluteHostDir(std::string_view path, std::string_view current_dir,
                            const HostPaths& paths) {
  HostName name = SplitHostName(path, paths);
  const bool rooted_on_current_drive = paths.drive_letters && name.root.size() == 1;
  if (name.root.empty() || rooted_on_current_drive) {
    HostName current = SplitHostName(current_dir, paths);
    if (name.root.empty()) {
      current.parts.insert(current.parts.end(), name.parts.begin(), name.parts.end());
    } else {
      current.parts = std::move(name.parts);
    }
    name = std::move(current);
  }
  name.parts = WithoutDotParts(std::move(name.parts));
  return Join(name, paths.separator);
}

}  // namespace btq
