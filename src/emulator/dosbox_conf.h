#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/drive_map.h"

namespace btq {

// What DOSBox finds at the host folder of a mount line when it runs the line (HostFolder).
using LookUpFolder = std::function<HostFolder(const std::string& folder)>;

// A drive that a DOSBox configuration mounts: its letter and the host folder, as written.
struct DosBoxMount {
  char letter;  // 'A' to 'Z'
  std::string folder;
  bool operator==(const DosBoxMount&) const = default;
};

// The drives a DOSBox configuration gives its DOS, and the mount lines passed over.
struct DosBoxDrives {
  std::vector<DosBoxMount> mounts;  // a letter once, in the order of the lines that mounted them
  std::vector<std::string> notes;   // "line N: passed over, as why"
};

// The drives DOSBox 0.74 has mounted once it has run the lines of the [autoexec] section of a
// configuration, in order, as it runs them:
// - Every [autoexec] section counts, and a header of a section DOSBox does not have leaves the
//   section as it was; a line that starts with "#" or "%" is DOSBox's comment.
// - A line may start with "@"; redirections ("> FILE", "<FILE") and what follows a "|" are
//   dropped. The command is `mount` on DOSBox's drive Z:, which is on the path: `mount`,
//   `MOUNT.COM`, `\mount`, `z:mount`, `Z:\MOUNT.COM`, also behind `call`, `lh` or `loadhigh`.
//   Its words are split at spaces alone (a TAB is part of a word), a word that starts with a
//   double quote running to the next one.
// - `mount d /srv/bbs` mounts D: unless it is mounted already (Z: always is) or `look_up` finds
//   no folder there; options `-t dir` or `-t floppy`, `-freesize N` and `-size S` may stand
//   before the letter too, any other word only after the folder; "~" at the folder's start is
//   `home`. `-u X` anywhere on a mount or imgmount line, but last, unmounts X.
// - Passed over, each with a note, while DOSBox may have mounted the letter there, so that a
//   later mount of it is passed over too until it is unmounted: an image (imgmount), a CD-ROM
//   (`-t cdrom`), a folder that is relative or holds a variable (%NAME%), and a move of drive Z:
//   (`-z`). A line that lists the CD-ROM drives (`-cd`) or names another type mounts nothing.
// - A line DOSBox refuses (the letter mounted already, the folder not there or a file) leaves
//   the letter as it was, with a note.
// - A mount or unmount line after a `goto` or a label (a line that starts with ":", but not
//   "::", a comment that no goto names), or behind an `if`, may run or not: it is passed over
//   with a note, and a letter it would change counts as mounted by it.
DosBoxDrives ReadDosBoxMounts(std::string_view conf, std::string_view home,
                              const LookUpFolder& look_up, const HostPaths& paths = kHostPaths);

}  // namespace btq
