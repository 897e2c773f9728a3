#include "emulator/dosbox_own_drive.h"

namespace btq {
namespace {

// What DOSBox 0.74 shows in the root of its drive Z:, and nothing below it.
constexpr std::string_view kDosBoxOwnFiles[] = {
    "AUTOEXEC.BAT", "BOOT.COM",    "COMMAND.COM", "CONFIG.COM", "IMGMOUNT.COM", "INTRO.COM",
    "KEYB.COM",     "LOADFIX.COM", "MEM.COM",     "MIXER.COM",  "MOUNT.COM",    "RESCAN.COM",
};

}  // namespace

bool OnDosBoxOwnDrive(const DosPath& dir, std::string_view name) {
  if (dir.drive != kDosBoxOwnDrive || !dir.parts.empty()) return false;
  for (std::string_view file : kDosBoxOwnFiles) {
    if (SameDosName(file, name)) return true;
  }
  return false;
}

}  // namespace btq
