/*
 * Keeps the list of DOS drives with the host folder behind each and translates directories between
 * the two ways of naming them. Add lets in only unique upper-case letters with absolute folders
 * that end with the separator, and the lookups build on that form. DosPathOf goes from a host
 * directory to a drive and its parts, DosFormOf spells that out, and ReadDosPath takes a typed DOS
 * path apart. What Found records is used here only to explain why a directory lies outside the
 * map.
 */
#include "emulator/drive_map.h"

#include "base/failure_note.h"
#include "base/text.h"

namespace btq {
namespace {

// DOS takes '/' for a separator as well as '\'.
constexpr char kDosSeparators[] = "\\/";

// What keeps a directory meant to lie in a folder of the map outside of it: a folder given that is
// not there, or is no folder.
std::string FoldersNotThere(const DriveMap& map) {
  // Each piece starts with "; ", so the result can be appended to a message as it is; it stays
  // empty when nothing is amiss.
  std::string not_there;
  for (const MappedDrive& drive : map.drives()) {
    if (drive.found == HostFolder::kFolder) continue;
    not_there += std::string("; the folder ") + NamedPath(drive.folder) + " of drive " +
                 drive.letter + ":" +
                 (drive.found == HostFolder::kMissing ? " does not exist" : " is not a folder");
  }
  return not_there;
}

}  // namespace

// The pointer leads into the vector of drives, so a later Add may leave it dangling. It is null
// when the letter is not mapped.
const MappedDrive* DriveMap::Find(char letter) const {
  for (const MappedDrive& drive : drives_) {
    // Stored letters are upper case already, so only the argument is converted.
    if (drive.letter == DosUpperCase(letter)) return &drive;
  }
  return nullptr;
}

// The drive is appended last, after all checks, so a refused mapping leaves the map as it was.
std::optional<std::string> DriveMap::Add(std::string_view mapping, const HostPaths& paths) {
  // The length is tested first because mapping[2] is read here. "D:=" passes and is refused below
  // for its empty folder.
  if (mapping.size() < 3 || !StartsWithDriveLetter(mapping) || mapping[2] != '=') {
    return Quoted(mapping) + " is no drive mapping; give it as D:=FOLDER";
  }
  const char letter = DosUpperCase(mapping[0]);
  const std::string_view folder = mapping.substr(3);
  const std::string drive = std::string(1, letter) + ":";
  if (Find(letter) != nullptr) return "drive " + drive + " is given twice";
  if (!IsAbsoluteHostName(folder, paths)) {
    return "the folder of drive " + drive + " must be an absolute path, not " + Quoted(folder);
  }
  // The folder is stored in normal form: "/srv//games/./x/.." becomes "/srv/games/".
  drives_.push_back({letter, AbsoluteHostDir(folder, "", paths)});
  return std::nullopt;
}

void DriveMap::Found(char letter, HostFolder found) {
  for (MappedDrive& drive : drives_) {
    if (drive.letter == DosUpperCase(letter)) drive.found = found;
  }
}

// Stops at the first problem; drives added before it stay in the map. As ";" ends an item, a
// folder with one in its name can only be given through Add.
std::optional<std::string> DriveMap::AddList(std::string_view list, const HostPaths& paths) {
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    const std::string_view item = list.substr(0, end);
    if (!item.empty()) {
      if (std::optional<std::string> problem = Add(item, paths)) return problem;
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<DosPath> DosPathOf(const DriveMap& map, std::string_view host_dir,
                                 std::string* problem, const HostPaths& paths) {
  const MappedDrive* holder = nullptr;
  std::size_t held = 0;
  for (const MappedDrive& drive : map.drives()) {
    const std::size_t in_folder = FolderPrefixLength(host_dir, drive.folder, paths);
    if (in_folder == 0) continue;
    // "/srv/bbs/games/vorn/" lies in "/srv/bbs/" (9 characters) and in "/srv/bbs/games/" (15), so
    // the drive of the second one wins.
    if (holder == nullptr || drive.folder.size() > holder->folder.size() ||
        (drive.folder.size() == holder->folder.size() && drive.letter < holder->letter)) {
      holder = &drive;
      held = in_folder;
    }
  }
  if (holder == nullptr) {
    *problem = "outside every folder of the drive map" + FoldersNotThere(map);
    return std::nullopt;
  }
  // The parts keep the host's case here; DosSpelling gives the upper-case form.
  DosPath dos{holder->letter, HostNameParts(host_dir.substr(held), paths)};
  for (const std::string& part : dos.parts) {
    if (std::optional<std::string> not_dos = DosNameProblem(part)) {
      *problem = *not_dos;
      return std::nullopt;
    }
  }
  return dos;
}

DirResult DosFormOf(const DriveMap& map, std::string_view host_dir, const HostPaths& paths) {
  std::string problem;
  const std::optional<DosPath> dos = DosPathOf(map, host_dir, &problem, paths);
  if (!dos) return {"", problem};
  return {DosSpelling(*dos), ""};
}

bool IsDosPath(const DriveMap& map, std::string_view typed, const HostPaths& paths) {
  if (typed.empty()) return true;
  // Without drive letters on the host any "X:" must be DOS; with them an unmapped letter is the
  // host's own drive.
  if (StartsWithDriveLetter(typed)) return !paths.drive_letters || map.Find(typed[0]) != nullptr;
  if (typed[0] != '\\') return false;  // on POSIX "/VORN" is the host's
  // On a host with drive letters "\\server\share" is the host's.
  return !paths.drive_letters || typed.size() < 2 || !IsHostSeparator(typed[1], paths);
}

bool LooksLikeDosPath(std::string_view typed, const HostPaths& paths) {
  if (paths.drive_letters) return false;
  return StartsWithDriveLetter(typed) || typed.find('\\') != std::string_view::npos;
}

std::optional<DosPath> ReadDosPath(const DriveMap& map, std::string_view typed, char current_drive,
                                   std::string* problem) {
  DosPath path;
  path.drive = current_drive;
  if (StartsWithDriveLetter(typed)) {
    path.drive = DosUpperCase(typed[0]);
    typed.remove_prefix(2);
    // After "D:" is taken off, "D:VORN" leaves "VORN" and "e:" leaves nothing: neither starts at
    // the root.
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
  // A path without a drive letter must be empty or start with a separator, as its first character
  // is dropped unchecked.
  if (!typed.empty()) typed.remove_prefix(1);  // the separator of the root
  // A separator at the end leaves nothing to read, so "vorn\" gives one part and no empty name.
  while (!typed.empty()) {
    const std::size_t end = typed.find_first_of(kDosSeparators);
    const std::string_view part = typed.substr(0, end);
    if (part.empty()) {
      *problem = "an empty name between two backslashes";
      return std::nullopt;
    }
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
  // Done after the loop, so a name that ".." takes away has been checked too. ".." at the root
  // stays there: "D:\..\VORN" gives VORN.
  path.parts = WithoutDotParts(std::move(path.parts));
  return path;
}

}  // namespace btq
