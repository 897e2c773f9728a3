#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.h"

namespace btq::testing {

// A small tmpfs mounted on a scratch directory: another file system, one that can fill up, or
// one that can be made read-only. Needs the right to mount (root); Mounted() says whether it is.
class ScratchMount {
 public:
  // `size` as mount(8) takes it, e.g. "64k".
  explicit ScratchMount(const std::string& size = "1m") {
    const std::string options = "size=" + size + ",mode=1777";
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool Mounted() const { return mounted_; }
  // Why a test that needs the mount cannot run here.
  static const char* WhyNot() { return "mounting a tmpfs needs root (or CAP_SYS_ADMIN)"; }

  // Makes the file system read-only (or writable again).
  bool SetReadOnly(bool read_only) {
    return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | (read_only ? MS_RDONLY : 0),
                 nullptr) == 0;
  }

  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
};

}  // namespace btq::testing
