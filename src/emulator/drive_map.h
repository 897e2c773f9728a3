#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/dos_names.h"
#include "files/host_paths.h"

namespace btq {

// What is found at the host folder of a drive.
enum class HostFolder {
  kFolder,
  kMissing,     // nothing of that name that the system lets the program see
  kNotAFolder,  // a file
};

// One drive of the emulator: its letter and the host folder it shows.
struct MappedDrive {
  char letter;         // 'A' to 'Z'
  std::string folder;  // absolute, without "." or ".." parts, ending with the separator
  // As looked at when the run took the map (DriveMap::Found); an emulator shows no drive for a
  // folder that is not there.
  HostFolder found = HostFolder::kFolder;
};

// The drives a DOS emulator shows the game, each a host folder: DOSEMU2's lredir, DOSBox's mount.
// Empty when the game runs on the host itself; the program then names directories as the host
// does.
class DriveMap {
 public:
  bool empty() const { return drives_.empty(); }
  const std::vector<MappedDrive>& drives() const { return drives_; }
  const MappedDrive* Find(char letter) const;

  // Adds one drive given as "D:=FOLDER" (the letter in either case, the folder absolute); what is
  // wrong with it, or nothing.
  std::optional<std::string> Add(std::string_view mapping, const HostPaths& paths = kHostPaths);
  // Adds the drives of a list "D:=FOLDER;E:=FOLDER" (empty items are passed over).
  std::optional<std::string> AddList(std::string_view list, const HostPaths& paths = kHostPaths);
  // Notes what was found at the folder of the drive `letter`, which the map holds.
  void Found(char letter, HostFolder found);

 private:
  std::vector<MappedDrive> drives_;
};

// A directory, `absolute` (ending with the separator), or what keeps it from being one.
struct DirResult {
  std::string dir;
  std::string problem;  // empty when `dir` holds the directory
};

// The host directory `host_dir` (absolute, as AbsoluteHostDir gives it) as the game sees it: the
// drive whose folder holds it (the longest folder wins, the earlier letter between equals), a
// colon, a backslash and the rest of the path with backslashes, in upper case, ending with a
// backslash ("D:\BTQ\"). A directory outside every folder, or with a part that is no DOS name,
// is a problem; one outside every folder also names each folder of the map that is not there.
DirResult DosFormOf(const DriveMap& map, std::string_view host_dir,
                    const HostPaths& paths = kHostPaths);
// The same as a DOS path read (its drive and its parts as the host names them), or nothing with
// the problem in `*problem`.
std::optional<DosPath> DosPathOf(const DriveMap& map, std::string_view host_dir,
                                 std::string* problem, const HostPaths& paths = kHostPaths);

// Whether the answer to "Path to VORN" is a DOS path rather than a host one: with a drive letter
// and a colon (on a host with drive letters, only a mapped letter), or starting with one
// backslash, the root of the current drive.
bool IsDosPath(const DriveMap& map, std::string_view typed, const HostPaths& paths = kHostPaths);

// Whether a directory given where there is no drive map looks like a DOS path all the same, on a
// host that names its folders otherwise: it starts with a drive letter and a colon, or holds a
// backslash ("C:\BBS\VORN", "..\vorn"). Never on a host with drive letters, where such a path is
// its own.
bool LooksLikeDosPath(std::string_view typed, const HostPaths& paths = kHostPaths);

// Reads a DOS path, "D:\VORN" or "\VORN" on `current_drive`, with '/' taken as a separator too
// ("D:/VORN"), as DOS takes it. A drive-relative path ("D:VORN"), a drive outside the map, an empty
// part and a part that is no DOS name are problems.
std::optional<DosPath> ReadDosPath(const DriveMap& map, std::string_view typed, char current_drive,
                                   std::string* problem);

}  // namespace btq
