#pragma once

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace btq::testing {

// What a child returns when the machine does not let it set up the fault it was to produce; the
// test then skips.
inline constexpr int kChildSetupFailed = 200;

// Runs `body` in a forked child, so that mounts and dropped privileges stay there, and returns the
// child's exit status (what `body` returned), or -1 if it did not exit normally.
inline int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: gives it mounts of its own, which vanish with it.
inline bool EnterPrivateMounts() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a child with private mounts: makes `directory` read-only, keeping what it holds.
inline bool MakeReadOnlyMount(const std::string& directory) {
  return mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// In a child with private mounts: puts an empty file system of its own on `directory`.
inline bool MountScratchFileSystem(const std::string& directory) {
  return mount("btqcfg-test", directory.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// In a child: becomes the user "nobody" when running as root, so that permission bits count.
inline bool DropRootPrivileges() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return false;
  return setgroups(0, nullptr) == 0 &&
         setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) == 0 &&
         setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) == 0;
}

}  // namespace btq::testing
