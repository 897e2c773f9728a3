/*
 * Turns a DOS path into a host directory: starting from the drive's mapped folder, each part is
 * looked up in the directory built so far and takes the spelling found there.
 */
#include "files/host_lookup.h"

#include <vector>

namespace btq {

std::string FindHostName(FileSystem& files, const std::string& host_dir, const std::string& name,
                         std::string* problem, const HostPaths& paths) {
  std::vector<std::string> names;
  // A directory that cannot be listed is no problem here: the name goes on as given.
  if (paths.ignore_case || files.ListDirectory(host_dir, &names) != kIoOk) return name;
  std::vector<std::string> alike;
  for (const std::string& there : names) {
    // An exact match wins even after several alike ones, so ambiguity is judged only after the
    // loop.
    if (there == name) return name;
    if (SameDosName(there, name)) alike.push_back(there);
  }
  if (alike.size() == 1) return alike.front();
  if (alike.size() > 1) {
    *problem = "the game cannot tell '" + alike[0] + "' from '" + alike[1] + "'";
  }
  return name;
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
    // The returned name is filled in even on failure; only `problem` tells.
    if (!problem.empty()) return {"", problem};
    dir += name;
    dir.push_back(paths.separator);
  }
  return {dir, ""};
}

}  // namespace btq
