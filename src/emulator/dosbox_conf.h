#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emulator/drive_map.h"

namespace btq {

// A drive that a DOSBox configuration mounts: its letter and the host folder, as written.
struct DosBoxMount {
  char letter;  // 'A' to 'Z'
  std::string folder;
  bool operator==(const DosBoxMount&) const = default;
};

// The drives a DOSBox configuration gives its DOS, and the mount lines passed over.
struct DosBoxDrives {
  std::vector<DosBoxMount> mounts;  // in the order of the lines; DOSBox keeps the first of a letter
  std::vector<std::string> notes;   // "line N: why it was passed over"
};

// Reads the "mount" lines of the [autoexec] section of a DOSBox configuration as DOSBox runs
// them: "mount d /srv/bbs", the folder in double quotes when it holds spaces, with options such
// as "-t dir" or "-freesize 1024" before or after it, "~" at its start for `home`. Passed over,
// each with a note: a line that mounts an image (imgmount) or a CD-ROM ("-t cdrom", "-cd"), one
// that unmounts ("-u"), one with a variable (%NAME% or $NAME), and one with a relative folder or
// no folder; lines that are no mount are no concern.
DosBoxDrives ReadDosBoxMounts(std::string_view conf, std::string_view home,
                              const HostPaths& paths = kHostPaths);

}  // namespace btq
