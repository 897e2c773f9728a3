/*
 * Holds the map that links DOS drives to host folders, and translates directory names with it.
 * Host names pass through SplitHostName, Normalise and Join, which cut a name into root and parts,
 * take out "." and "..", and put it together again ending with the separator. DosFormOf goes from
 * host to DOS: it picks the mapped folder that holds a directory and has DosSpelling write the
 * rest. For a typed path, IsDosPath decides whether it is a DOS path, and ReadDosPath then takes
 * it apart. Problems come back as text rather than as exceptions.
 */
#include "files/drive_map.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"

namespace btq {
namespace {

constexpr std::size_t kMaxDosBaseName = 8;
constexpr std::size_t kMaxDosExtension = 3;
// Besides control characters, spaces and characters above 126, which DOS names never hold.
constexpr std::string_view kRefusedInDosNames = "\"*+,/:;<=>?[\\]|";

// DOS takes '/' for a separator as well as '\'.
constexpr char kDosSeparators[] = "\\/";

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Folds a to z by value and leaves other bytes alone, so the result does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c, const HostPaths& paths) {
  return c == paths.separator || (paths.drive_letters && c == '/');
}

// Whether `text` starts with a letter and a colon.
bool HasDriveLetter(std::string_view text) {
  return text.size() >= 2 && IsLetter(text[0]) && text[1] == ':';
}

// Where the character after the one at `at` starts: a separator is a character of one byte, and
// only one that starts where a character does.
std::size_t NextCharacter(std::string_view path, std::size_t at, const HostPaths& paths) {
  // `at` must lie inside `path`, or the upper bound of the clamp would be below its lower one. The
  // clamp makes each step advance by at least one byte and keeps a two-byte character cut off at
  // the end from reaching past it.
  const std::size_t length = paths.character_length(path.substr(at));
  return at + std::clamp<std::size_t>(length, 1, path.size() - at);
}

// The non-empty parts between the separators of a relative name.
std::vector<std::string> PartsOf(std::string_view path, const HostPaths& paths) {
  std::vector<std::string> parts;
  std::string part;
  // The loop also runs once with `at` at the end, as if a separator stood there, so that the last
  // part is stored. "a//b" gives "a" and "b": the empty part between the separators is dropped.
  for (std::size_t at = 0; at <= path.size();) {
    if (at == path.size() || IsSeparator(path[at], paths)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      ++at;
    } else {
      const std::size_t next = NextCharacter(path, at, paths);
      part.append(path.substr(at, next - at));
      at = next;
    }
  }
  return parts;
}

// A host name cut into the root it starts from (ending with the separator; empty for a relative
// name) and its parts.
struct HostName {
  std::string root;
  std::vector<std::string> parts;
};

// The cases go from the longest root to the shortest. "\\\x" has a third separator where the
// server should start, so it falls through to the root of the current drive. "C:BBS" has no
// separator after the colon and keeps an empty root, which makes it relative.
HostName SplitHostName(std::string_view path, const HostPaths& paths) {
  HostName name;
  std::size_t at = 0;
  const std::string separator(1, paths.separator);
  if (paths.drive_letters && path.size() >= 3 && IsSeparator(path[0], paths) &&
      IsSeparator(path[1], paths) && !IsSeparator(path[2], paths)) {
    // "\\server\share\": the server and the share belong to the root.
    name.root = separator + separator;
    at = 2;
    // One round each for server and share: "\\srv\share\vorn" gets the root "\\srv\share\" and the
    // part "vorn". As both are in the root, a ".." cannot climb out of the share.
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at], paths)) {
        const std::size_t next = NextCharacter(path, at, paths);
        name.root.append(path.substr(at, next - at));
        at = next;
      }
      name.root += separator;
      while (at < path.size() && IsSeparator(path[at], paths)) ++at;
    }
  } else if (paths.drive_letters && HasDriveLetter(path) && path.size() >= 3 &&
             IsSeparator(path[2], paths)) {
    // The root gets one spelling whatever was typed: "c:/" becomes "C:\".
    name.root = std::string(1, Upper(path[0])) + ":" + separator;
    at = 3;
  } else if (!path.empty() && IsSeparator(path[0], paths)) {
    name.root = separator;  // on a host with drive letters, the root of the current drive
    at = 1;
  }
  name.parts = PartsOf(path.substr(at), paths);
  return name;
}

// Takes "." and ".." out of the parts.
void Normalise(std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // With nothing left to take away, ".." is dropped, so it stays at the root. For this the
      // parts must count from a root: a relative name has to be joined to its directory first, or
      // its leading ".." would be lost.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  parts = std::move(kept);
}

// The root brings its own separator and each part gets one after it, so a name with a root ends
// with the separator even when it has no parts.
std::string Join(const HostName& name, char separator) {
  std::string joined = name.root;
  for (const std::string& part : name.parts) {
    joined += part;
    joined.push_back(separator);
  }
  return joined;
}

}  // namespace

const MappedDrive* DriveMap::Find(char letter) const {
  for (const MappedDrive& drive : drives_) {
    // Add stores letters in upper case, so folding the argument is enough. The pointer points into
    // the vector of drives, and a later Add may leave it dangling.
    if (drive.letter == Upper(letter)) return &drive;
  }
  return nullptr;
}

std::optional<std::string> DriveMap::Add(std::string_view mapping, const HostPaths& paths) {
  // The size is tested first, as mapping[2] is read afterwards. "D:=" gets through with an empty
  // folder and is refused further down as not absolute.
  if (mapping.size() < 3 || !HasDriveLetter(mapping) || mapping[2] != '=') {
    return Quoted(mapping) + " is no drive mapping; give it as D:=FOLDER";
  }
  const char letter = Upper(mapping[0]);
  const std::string_view folder = mapping.substr(3);
  const std::string drive = std::string(1, letter) + ":";
  if (Find(letter) != nullptr) return "drive " + drive + " is given twice";
  HostName name = SplitHostName(folder, paths);
  // On a host with drive letters a folder from the root of the current drive is not absolute.
  const bool absolute = !name.root.empty() && (!paths.drive_letters || name.root.size() > 1);
  if (!absolute) {
    return "the folder of drive " + drive + " must be an absolute path, not " + Quoted(folder);
  }
  Normalise(name.parts);
  // The map changes here, after the checks, so a refused mapping leaves it as it was.
  drives_.push_back({letter, Join(name, paths.separator)});
  return std::nullopt;
}

// Stops at the first problem, but the drives added before it stay in the map. As ';' ends an item,
// a folder with a ';' in its name has to go through Add.
std::optional<std::string> DriveMap::AddList(std::string_view list, const HostPaths& paths) {
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    // Without another ';' `end` is npos, and substr then takes the whole rest.
    const std::string_view item = list.substr(0, end);
    if (!item.empty()) {
      if (std::optional<std::string> problem = Add(item, paths)) return problem;
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> DosNameProblem(std::string_view name) {
  const std::string not_dos = Quoted(name) + " is no DOS name: ";
  if (name.empty()) return not_dos + "it is empty";
  // The characters are checked over the whole name before its shape, so "VORN GAME", nine
  // characters long, is reported for its space and not for its length.
  for (char c : name) {
    // Where char is signed, a byte above 127 would be negative and pass for a control character.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return not_dos + "it holds a control character";
    if (byte > 127) return not_dos + "it holds a character outside ASCII";
    if (c == ' ') return not_dos + "it holds a space";
    if (kRefusedInDosNames.find(c) != std::string_view::npos) {
      return not_dos + "it holds the character " + Quoted(std::string_view(&c, 1));
    }
  }
  // The name is cut at its first dot, so a second one shows up in the extension. "." and ".." fail
  // here for having nothing before the dot, and callers that allow them must sort them out first.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty()) return not_dos + "it has nothing before the dot";
  if (base.size() > kMaxDosBaseName) {
    return not_dos + "more than " + std::to_string(kMaxDosBaseName) + " characters" +
           (dot == std::string_view::npos ? "" : " before the dot");
  }
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return not_dos + "it holds two dots";
  if (extension.empty()) return not_dos + "it has nothing after the dot";
  if (extension.size() > kMaxDosExtension) {
    return not_dos + "more than " + std::to_string(kMaxDosExtension) + " characters after the dot";
  }
  return std::nullopt;
}

bool SameDosName(std::string_view a, std::string_view b) {
  // Equal sizes also keep the index into `b` within its bounds below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string AbsoluteHostDir(std::string_view path, std::string_view current_dir,
                            const HostPaths& paths) {
  HostName name = SplitHostName(path, paths);
  // A root of one character is complete on POSIX, but with drive letters it still lacks its drive.
  const bool rooted_on_current_drive = paths.drive_letters && name.root.size() == 1;
  if (name.root.empty() || rooted_on_current_drive) {
    // `current_dir` must be absolute itself, as its root becomes the root of the result. From
    // "D:\BBS", "\GAMES" takes the drive alone and gives "D:\GAMES\", while "GAMES" would give
    // "D:\BBS\GAMES\".
    HostName current = SplitHostName(current_dir, paths);
    if (name.root.empty()) {
      current.parts.insert(current.parts.end(), name.parts.begin(), name.parts.end());
    } else {
      current.parts = std::move(name.parts);
    }
    name = std::move(current);
  }
  // Done after the joining, so that ".." can take away parts of the current directory: "../vorn"
  // from "/srv/bbs/btq" gives "/srv/bbs/vorn/".
  Normalise(name.parts);
  return Join(name, paths.separator);
}

DirResult DosFormOf(const DriveMap& map, std::string_view host_dir, const HostPaths& paths) {
  const MappedDrive* holder = nullptr;
  std::size_t held = 0;
  for (const MappedDrive& drive : map.drives()) {
    const std::size_t in_folder = FolderPrefixLength(host_dir, drive.folder, paths);
    if (in_folder == 0) continue;
    // The order of the map does not matter. With "/srv/bbs/" (9 characters) and "/srv/bbs/games/"
    // (15), a directory in games goes to the second; between equal folders the lower letter wins.
    if (holder == nullptr || drive.folder.size() > holder->folder.size() ||
        (drive.folder.size() == holder->folder.size() && drive.letter < holder->letter)) {
      holder = &drive;
      held = in_folder;
    }
  }
  if (holder == nullptr) return {"", "outside every folder of the drive map"};
  // What follows the folder is cut into parts without looking for a root, so a part "C:" is not
  // read as a drive but refused as a name.
  DosPath dos{holder->letter, PartsOf(host_dir.substr(held), paths)};
  for (const std::string& part : dos.parts) {
    if (std::optional<std::string> problem = DosNameProblem(part)) return {"", *problem};
  }
  return {DosSpelling(dos), ""};
}

std::string DosSpelling(const DosPath& path) {
  std::string dir = std::string(1, path.drive) + ":\\";
  for (const std::string& part : path.parts) {
    for (char c : part) dir.push_back(Upper(c));
    dir.push_back('\\');
  }
  return dir;
}

// `dos_dir` has to end with its backslash for the sum to be the full length: "D:\VORN\" with 8 and
// "3rdparty.dat" with 12 make 20.
std::optional<std::string> DosFileNameProblem(std::string_view dos_dir, std::string_view name) {
  const std::size_t length = dos_dir.size() + name.size();
  if (length <= kMaxDosFileName) return std::nullopt;
  return "the full DOS name of " + std::string(name) + " here has " + std::to_string(length) +
         " characters, more than the " + std::to_string(kMaxDosFileName) + " DOS takes";
}

bool IsDosPath(const DriveMap& map, std::string_view typed, const HostPaths& paths) {
  if (typed.empty()) return true;
  // Without drive letters on the host, an unmapped letter still means a DOS path, so that
  // ReadDosPath can report the missing drive.
  if (HasDriveLetter(typed)) return !paths.drive_letters || map.Find(typed[0]) != nullptr;
  if (typed[0] != '\\') return false;  // on POSIX "/VORN" is the host's
  // On a host with drive letters "\\server\share" is the host's.
  return !paths.drive_letters || typed.size() < 2 || !IsSeparator(typed[1], paths);
}

// Expects what IsDosPath accepts: an empty path, a drive letter, or a separator at the start.
// `problem` must not be null; it is written on failure and left alone on success.
std::optional<DosPath> ReadDosPath(const DriveMap& map, std::string_view typed, char current_drive,
                                   std::string* problem) {
  DosPath path;
  // Taken as given, while a typed letter is turned into upper case. DosSpelling writes it
  // unchanged, so it should come in upper case.
  path.drive = current_drive;
  if (HasDriveLetter(typed)) {
    path.drive = Upper(typed[0]);
    typed.remove_prefix(2);
    if (typed.empty() || !IsDosSeparator(typed[0])) {
      *problem = std::string("a path relative to the current directory of drive ") + path.drive +
                 ":, which the game may not share; give it from the root (" + path.drive +
                 ":\\...)";
      return std::nullopt;
    }
  }
  if (map.Find(path.drive) == nullptr) {
    *problem = std::string("no folder is mapped to drive ") + path.drive + ":";
    return std::nullopt;
  }
  if (!typed.empty()) typed.remove_prefix(1);  // the separator of the root
  // A separator at the end leaves nothing to read, so "D:\VORN\" and "D:\VORN" give the same
  // parts. In "D:\\VORN" the first part is empty, which is a problem.
  while (!typed.empty()) {
    const std::size_t end = typed.find_first_of(kDosSeparators);
    const std::string_view part = typed.substr(0, end);
    if (part.empty()) {
      *problem = "an empty name between two backslashes";
      return std::nullopt;
    }
    // DosNameProblem would refuse both, though they are valid steps in a path.
    if (part != "." && part != "..") {
      if (std::optional<std::string> wrong = DosNameProblem(part)) {
        *problem = *wrong;
        return std::nullopt;
      }
    }
    path.parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    typed.remove_prefix(end + 1);
  }
  // Runs after the names are checked, so a part that a later ".." takes away must be a DOS name
  // too.
  Normalise(path.parts);
  return path;
}

std::string WithDosSeparators(std::string_view typed) {
  std::string path(typed);
  for (char& c : path) {
    if (IsDosSeparator(c)) c = '\\';
  }
  return path;
}

}  // namespace btq
