#pragma once

#include <sys/mount.h>

#include <string>

namespace btq::testing {

// A file bind-mounted onto another, as a container is given a list from its host
// (`-v /srv/bbs/3rdparty.dat:/bbs/vorn/3rdparty.dat`): the name cannot be renamed over.
class BindMountedFile {
 public:
  BindMountedFile(const std::string& source, const std::string& target) : target_(target) {
    mounted_ = mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMountedFile() {
    if (mounted_) umount2(target_.c_str(), MNT_DETACH);
  }
  BindMountedFile(const BindMountedFile&) = delete;
  BindMountedFile& operator=(const BindMountedFile&) = delete;
  bool Mounted() const { return mounted_; }
  // Makes the mount read-only, as `-v ...:ro` does; whether it could.
  bool MakeReadOnly() {
    return mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string target_;
  bool mounted_ = false;
};

}  // namespace btq::testing
