#include "emulator/host_lookup.h"

#include <algorithm>
#include <vector>

namespace btq {

std::string FindHostName(FileSystem& files, const std::string& host_dir, const std::string& name,
                         std::string* problem, const HostPaths& paths) {
  std::vector<std::string> names;
  if (paths.ignore_case || files.ListDirectory(host_dir, &names) != kIoOk) return name;
  std::vector<std::string> alike;
  for (const std::string& there : names) {
    if (SameDosName(there, name)) alike.push_back(there);
  }
  if (alike.size() == 1) return alike.front();
  if (alike.size() > 1) {
    // Whichever spelling was given: the emulator picks one of them by its own rule.
    std::sort(alike.begin(), alike.end());
    *problem = "the game cannot tell '" + alike[0] + "' from '" + alike[1] + "'";
  }
  return name;
}

bool MayBeShortName(FileSystem& files, const std::string& host_dir, std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  const std::size_t tilde = base.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0 || tilde + 1 == base.size()) return false;
  for (const char c : base.substr(tilde + 1)) {
    if (c < '0' || c > '9') return false;
  }
  std::vector<std::string> names;
  if (files.ListDirectory(host_dir, &names) != kIoOk) return false;
  bool long_name = false;
  for (const std::string& there : names) {
    if (SameDosName(there, name)) return false;
    long_name = long_name || DosNameProblem(there);
  }
  return long_name;
}

DirResult HostDirOf(FileSystem& files, const DriveMap& map, const DosPath& path,
                    const HostPaths& paths) {
  const MappedDrive* drive = map.Find(path.drive);
  if (drive == nullptr)
    return {"", std::string("no folder is mapped to drive ") + path.drive + ":"};
  std::string dir = drive->folder;
  for (const std::string& part : path.parts) {
    std::string problem;
    const std::string name = FindHostName(files, dir, part, &problem, paths);
    if (!problem.empty()) return {"", problem};
    dir += name;
    dir.push_back(paths.separator);
  }
  return {dir, ""};
}

DirResult SeenDosForm(FileSystem& files, const DriveMap& map, const std::string& host_dir,
                      const HostPaths& paths) {
  std::string problem;
  const std::optional<DosPath> dos = DosPathOf(map, host_dir, &problem, paths);
  if (!dos) return {"", problem};
  // Looked up from the DOS side again, as the emulator does, each part on its way down.
  const DirResult host = HostDirOf(files, map, *dos, paths);
  if (!host.problem.empty()) return {"", host.problem};
  return {DosSpelling(*dos), ""};
}

}  // namespace btq
