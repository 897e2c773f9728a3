#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace btq::testing {

// A real ext4 in an image file, attached to a loop device and mounted on a scratch directory,
// with what ext4 does of its own: it hands a freed file number to the next new file, and gives
// each file a birth time and a generation. Needs root, losetup and mkfs.ext4; Mounted() says
// whether it is, WhyNot() why not. Every loop device it attached is detached and every mount
// taken away when it goes.
class LoopExt4 {
 public:
  explicit LoopExt4(const std::string& size = "4M") {
    const std::string image = image_dir_.File("ext4.img");
    if (std::system(("truncate -s " + size + " " + image + " && mkfs.ext4 -q -F " + image +
                     " >/dev/null 2>&1")
                        .c_str()) != 0) {
      why_not_ = "mkfs.ext4 (package e2fsprogs) cannot make an ext4 image here";
      return;
    }
    MountAnew();
  }
  ~LoopExt4() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    for (const std::string& device : devices_) Detach(device);
  }
  LoopExt4(const LoopExt4&) = delete;
  LoopExt4& operator=(const LoopExt4&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_not_; }
  const ScratchDir& dir() const { return dir_; }

  // Mounts the file system again through another loop device, as a file system mounted anew
  // may be given another device number; whether it could.
  bool MountAnew() {
    std::string device;
    if (!Attach(&device)) {
      why_not_ = "no loop device can be attached here (losetup, root)";
      return false;
    }
    if (mounted_ && umount2(dir_.path().c_str(), 0) != 0) return false;
    mounted_ = mount(device.c_str(), dir_.path().c_str(), "ext4", 0, nullptr) == 0;
    if (!mounted_) why_not_ = "the ext4 image cannot be mounted here (root)";
    // Each earlier device is let go once another holds the file system.
    while (mounted_ && devices_.size() > 1) {
      Detach(devices_.front());
      devices_.erase(devices_.begin());
    }
    return mounted_;
  }

 private:
  bool Attach(std::string* device) {
    const std::string command = "losetup --find --show " + image_dir_.File("ext4.img") + " 2>&1";
    std::FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return false;
    char line[256] = "";
    const bool read = std::fgets(line, sizeof line, output) != nullptr;
    const bool ended = pclose(output) == 0;
    *device = line;
    while (!device->empty() && device->back() == '\n') device->pop_back();
    if (!read || !ended || device->rfind("/dev/", 0) != 0) return false;
    devices_.push_back(*device);
    return true;
  }
  static void Detach(const std::string& device) {
    [[maybe_unused]] const int status =
        std::system(("losetup -d " + device + " 2>/dev/null").c_str());
  }

  ScratchDir image_dir_;
  ScratchDir dir_;
  std::vector<std::string> devices_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace btq::testing
