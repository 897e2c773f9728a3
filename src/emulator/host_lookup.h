#pragma once

#include <string>
#include <string_view>

#include "emulator/drive_map.h"
#include "files/file_system.h"

namespace btq {

// The host's name of `name` in the host directory `host_dir` (ending with the separator), found as
// a DOS emulator finds it: the one name there that is the same to DOS (SameDosName). `name` as
// given when there is none, when the directory cannot be listed (what is then done with the name
// reports it) or when the host itself ignores case. Two or more such names, `name` itself among
// them or not, are a problem that names two of them: which one the game would see is the
// emulator's choice.
std::string FindHostName(FileSystem& files, const std::string& host_dir, const std::string& name,
                         std::string* problem, const HostPaths& paths = kHostPaths);

// Whether `name` may be the short name that an emulator shows for a long host name in the host
// directory `host_dir` ("OTHERM~1" for "othermodule"): a '~' and digits end it before its dot,
// and the directory holds no name that is `name` to DOS but one that is no DOS name. Which long
// name it stands for, if any, is the emulator's own choice.
bool MayBeShortName(FileSystem& files, const std::string& host_dir, std::string_view name);

// The host directory, ending with the separator, that a DOS path names: the folder of its drive
// and each part found there in turn by FindHostName; a part that is not there is taken as given,
// and so is every part below it.
DirResult HostDirOf(FileSystem& files, const DriveMap& map, const DosPath& path,
                    const HostPaths& paths = kHostPaths);

// The DOS form of the host directory `host_dir` (DosFormOf), or a problem also when a part of it
// below its drive's folder has a name beside it that the game cannot tell from it (FindHostName).
DirResult SeenDosForm(FileSystem& files, const DriveMap& map, const std::string& host_dir,
                      const HostPaths& paths = kHostPaths);

}  // namespace btq
