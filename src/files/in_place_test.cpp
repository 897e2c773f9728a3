#include "files/in_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/own_copy.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr char kTarget[] = "3rdparty.dat";
constexpr char kCopy[] = "BTQ0ABCD.TMP";
constexpr char kMarker[] = "BTQ0ABCD.MRK";
// Users by number that the machine need not know: neither root nor the target's owner.
constexpr uid_t kOtherUser = 4242;
constexpr uid_t kListOwner = 4243;
constexpr gid_t kListGroup = 4343;

// The CRC-32 of zip, bit by bit, apart from the table the code under test uses.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::string MarkerLine(std::uint64_t device, std::uint64_t inode, std::uint64_t length,
                       std::uint32_t crc) {
  char line[128];
  std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %08" PRIX32 "\n", device,
                inode, length, crc);
  return line;
}

// The last two words of a marker as the system tells them of `path`: its birth time in
// nanoseconds and its generation, each "-" where its file system keeps none.
std::string OriginWords(const std::string& path) {
  std::string words;
  struct statx extended {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME) != 0) {
    words +=
        " " + std::to_string(static_cast<std::int64_t>(extended.stx_btime.tv_sec) * 1'000'000'000 +
                             extended.stx_btime.tv_nsec);
  } else {
    words += " -";
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int generation = 0;
  const bool known = fd >= 0 && ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
  if (fd >= 0) close(fd);
  words += known ? " " + std::to_string(static_cast<std::uint32_t>(generation)) : " -";
  return words;
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The access list as the system keeps it; empty without one.
std::string AccessListOf(const std::string& path) {
  char bytes[1024];
  const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
  return size < 0 ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

std::set<std::string> Names(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// How a test's copy is named: kCopy, or as a replace names it.
enum class CopyNames { kFixed, kRandom };

// A copy of `bytes` in `dir`, made as a replace makes its copy, written and synced, and `target`
// opened as the run that lands the copy holds it.
void MakeSyncedCopy(FileSystem& files, TextFile& copy, const ScratchDir& dir,
                    const std::string& bytes, CopyNames names, const std::string& target,
                    std::unique_ptr<File>* held) {
  ASSERT_EQ(names == CopyNames::kFixed
                ? MakeOwnCopy(files, copy, dir.Dir(), [] { return std::string(kCopy); })
                : MakeOwnCopy(files, copy, dir.Dir()),
            kIoOk);
  ASSERT_EQ(copy.file().Write(bytes.data(), bytes.size()), kIoOk);
  ASSERT_EQ(copy.Sync(), kIoOk);
  ASSERT_EQ(files.OpenRead(target, held), kIoOk);
}

bool HaveSetfacl() { return std::system("command -v setfacl >/dev/null 2>&1") == 0; }

TEST(InPlaceTest, ChecksumOfTheTestIsZips) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

TEST(InPlaceTest, TheTargetGetsTheCopysBytesAndStaysItsOwnFile) {
  struct Row {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
  };
  const Row rows[] = {
      {"longer", "old\r\n", "A new line\r\nand a longer list\r\n"},
      {"shorter: the tail is cut", "a long old list\r\nof lines\r\n", "new\r\n"},
      {"nothing left", "old\r\n", ""},
      {"more than a block over less", std::string(70000, 'o'), std::string(200000, 'n') + "\r\n"},
      {"less over more than a block", std::string(200000, 'o'), std::string(65537, 'n')},
  };
  const bool root = geteuid() == 0;
  const bool acl = root && HaveSetfacl();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.File(kTarget);
    dir.Write(kTarget, row.old_bytes);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(chown(target.c_str(), kListOwner, kListGroup), 0);
    }
    if (acl) {
      ASSERT_EQ(std::system(("setfacl -m u:4244:rw,g:4344:r " + target).c_str()), 0);
    }
    const struct stat before = StatOf(target);
    const std::string list_before = AccessListOf(target);
    EXPECT_EQ(!list_before.empty(), acl);

    FileSystem& files = SystemFileSystem();
    TextFile copy(files);
    std::unique_ptr<File> held;
    ASSERT_NO_FATAL_FAILURE(
        MakeSyncedCopy(files, copy, dir, row.new_bytes, CopyNames::kRandom, target, &held));
    bool held_elsewhere = false;
    ASSERT_EQ(held->Lock(&held_elsewhere), kIoOk);
    bool begun = false;
    EXPECT_EQ(LandInPlace(files, copy, target, *held, &begun), kIoOk);
    EXPECT_TRUE(begun);
    EXPECT_EQ(copy.Close(), kIoOk);

    EXPECT_EQ(dir.Read(kTarget), row.new_bytes);
    const struct stat after = StatOf(target);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(AccessListOf(target), list_before);
    EXPECT_EQ(Names(dir), std::set<std::string>{kTarget}) << "a copy or a marker is left";
  }
  if (!root) GTEST_SKIP() << "not root: the target's owner and group were not another user's";
  if (!acl) GTEST_SKIP() << "setfacl is not installed (package acl): no access list was checked";
}

// A landing that fails once it has begun leaves its marker, which names the target and the copy's
// length and checksum, and the copy; the next run finishes from them.
TEST(InPlaceTest, ALandingOntoANameAnotherFileTookBeginsNothing) {
  // The target is opened to be written over before the marker is made: a name that leads to
  // another file now is refused with no marker left, and the copy is the caller's to remove.
  ScratchDir dir;
  const std::string target = dir.File(kTarget);
  const std::string new_bytes = "the new list\r\n";
  dir.Write(kTarget, "old list, longer than the new\r\n");
  dir.Write("other.dat", "another file\r\n");
  FileSystem& files = SystemFileSystem();
  TextFile copy(files);
  std::unique_ptr<File> held;
  ASSERT_NO_FATAL_FAILURE(
      MakeSyncedCopy(files, copy, dir, new_bytes, CopyNames::kFixed, target, &held));
  ASSERT_EQ(rename(target.c_str(), dir.File("moved.dat").c_str()), 0);
  ASSERT_EQ(rename(dir.File("other.dat").c_str(), target.c_str()), 0);
  bool begun = true;
  EXPECT_EQ(LandInPlace(files, copy, target, *held, &begun), kAccessDenied);
  EXPECT_FALSE(begun);
  EXPECT_EQ(copy.Close(), kIoOk);
  EXPECT_EQ(dir.Read(kTarget), "another file\r\n");
  EXPECT_EQ(dir.Read("moved.dat"), "old list, longer than the new\r\n");
  EXPECT_EQ(Names(dir), (std::set<std::string>{kTarget, kCopy, "moved.dat"}));
}

// A failure at each step of the landing in turn: before the target is written to, it is as it
// was and no marker is left; from then on, the next run makes it the copy's bytes.
TEST(InPlaceTest, AFailureAtEachStepLeavesTheOldTargetOrOneTheNextRunFinishes) {
  struct Row {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
    bool room_made;
  };
  const Row rows[] = {
      {"longer", "old\r\n", "the new list\r\nof two lines\r\n", true},
      {"shorter", "the old list\r\nof two lines\r\n", "new\r\n", true},
      // The part past the old end is written first, and a failure there cuts it off again.
      {"longer, where no room can be set aside", "old\r\n", "the new list\r\nof two lines\r\n",
       false},
  };
  for (const Row& row : rows) {
    int steps = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(row.name) + ", failing step " + std::to_string(n));
      ScratchDir dir;
      const std::string target = dir.File(kTarget);
      dir.Write(kTarget, row.old_bytes);
      FaultyFileSystem files;
      files.SetRoomMade(row.room_made);
      TextFile copy(files);
      std::unique_ptr<File> held;
      ASSERT_NO_FATAL_FAILURE(
          MakeSyncedCopy(files, copy, dir, row.new_bytes, CopyNames::kFixed, target, &held));
      files.FailAt(n, kWriteFault);
      bool begun = false;
      const IoError error = LandInPlace(files, copy, target, *held, &begun);
      const bool injected = files.injected();
      files.FailAt(0, kIoOk);
      copy.Abandon();
      // A success, also where the failure hit a file closed without a report, is the whole job.
      if (error == kIoOk) {
        EXPECT_EQ(dir.Read(kTarget), row.new_bytes);
        EXPECT_EQ(Names(dir), std::set<std::string>{kTarget});
        if (injected) continue;
        steps = n - 1;
        break;
      }
      EXPECT_TRUE(injected);
      EXPECT_EQ(error, kWriteFault);
      if (!begun) {
        EXPECT_EQ(dir.Read(kTarget), row.old_bytes);
        EXPECT_EQ(Names(dir), (std::set<std::string>{kTarget, kCopy})) << "the caller's copy";
        continue;
      }
      // What the next run finds, until the copy is gone: the marker's one line, for the owner
      // only, beside the copy.
      if (dir.Exists(kCopy)) {
        const struct stat list = StatOf(target);
        std::string line =
            MarkerLine(list.st_dev, list.st_ino, row.new_bytes.size(), Crc32(row.new_bytes));
        line.insert(line.size() - 1, OriginWords(target));
        EXPECT_EQ(dir.Read(kMarker), line);
        EXPECT_EQ(StatOf(dir.File(kMarker)).st_mode & 07777, 0600u);
        EXPECT_EQ(StatOf(dir.File(kCopy)).st_mode & 07777, 0600u);
      }
      std::unique_ptr<File> next;
      ASSERT_EQ(SystemFileSystem().OpenRead(target, &next), kIoOk);
      bool finished = false;
      std::vector<std::string> notes;
      EXPECT_EQ(FinishCutInPlace(SystemFileSystem(), target, *next, &finished, &notes), kIoOk);
      EXPECT_EQ(dir.Read(kTarget), row.new_bytes);
      EXPECT_FALSE(dir.Exists(kMarker));
    }
    EXPECT_GT(steps, 10) << row.name;
  }
}

// What a run that finds a marker beside the target finds, as it sets the marker and the copy up.
struct Plant {
  std::uint64_t inode = 0;   // in the marker: the target's
  std::uint64_t length = 0;  // in the marker: the copy's
  std::uint32_t crc = 0;     // in the marker: the copy's
  std::string marker_junk;   // after the marker's line
  mode_t marker_mode = 0600;
  uid_t marker_owner = 0;
  mode_t copy_mode = 0600;
  uid_t copy_owner = 0;
  uid_t target_owner = 0;
  bool copy_second_name = false;
  // Named by a link to a file that would be good: the link is a copy by name only.
  bool copy_a_link = false;
  bool marker_a_link = false;
  bool copy_missing = false;
};

TEST(InPlaceTest, OnlyAMarkerAndACopyToTrustFinishAReplace) {
  struct Row {
    const char* name;
    void (*plant)(Plant&);
    bool finished;
    bool marker_left;
  };
  const Row rows[] = {
      {"a good pair", [](Plant&) {}, true, false},
      {"a good pair of the target's owner, not root",
       [](Plant& p) { p.target_owner = p.copy_owner = p.marker_owner = kListOwner; }, true, false},
      {"a root run's pair on another user's target", [](Plant& p) { p.target_owner = kListOwner; },
       true, false},
      {"a copy of another length", [](Plant& p) { ++p.length; }, false, false},
      {"a copy of another checksum", [](Plant& p) { p.crc ^= 0x100u; }, false, false},
      {"a copy with two names", [](Plant& p) { p.copy_second_name = true; }, false, false},
      {"a copy others may read", [](Plant& p) { p.copy_mode = 0644; }, false, false},
      {"a copy of another user", [](Plant& p) { p.copy_owner = kOtherUser; }, false, false},
      {"a copy of another user on another user's target",
       [](Plant& p) {
         p.target_owner = p.marker_owner = kListOwner;
         p.copy_owner = kOtherUser;
       },
       false, false},
      {"no copy", [](Plant& p) { p.copy_missing = true; }, false, false},
      {"a link to a good copy", [](Plant& p) { p.copy_a_link = true; }, false, false},
      {"a marker of another file", [](Plant& p) { ++p.inode; }, false, true},
      {"a marker others may read", [](Plant& p) { p.marker_mode = 0644; }, false, true},
      {"a marker of another user", [](Plant& p) { p.marker_owner = kOtherUser; }, false, true},
      {"a link to a good marker", [](Plant& p) { p.marker_a_link = true; }, false, true},
      {"a marker with junk after its line", [](Plant& p) { p.marker_junk = "x"; }, false, true},
      {"a marker with a second line", [](Plant& p) { p.marker_junk = "1 2 3 00000000\n"; }, false,
       true},
  };
  if (geteuid() != 0) GTEST_SKIP() << "not root: files cannot be given to other users";
  const std::string old_bytes = "old list\r\n";
  const std::string new_bytes = "the new list\r\nwhole\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.File(kTarget);
    dir.Write(kTarget, old_bytes);
    dir.Write(kCopy, new_bytes);
    const struct stat list = StatOf(target);
    Plant plant;
    plant.inode = list.st_ino;
    plant.length = new_bytes.size();
    plant.crc = Crc32(new_bytes);
    row.plant(plant);
    dir.Write(kMarker,
              MarkerLine(list.st_dev, plant.inode, plant.length, plant.crc) + plant.marker_junk);
    ASSERT_EQ(chown(target.c_str(), plant.target_owner, 0), 0);
    ASSERT_EQ(chmod(dir.File(kMarker).c_str(), plant.marker_mode), 0);
    ASSERT_EQ(chown(dir.File(kMarker).c_str(), plant.marker_owner, 0), 0);
    ASSERT_EQ(chmod(dir.File(kCopy).c_str(), plant.copy_mode), 0);
    ASSERT_EQ(chown(dir.File(kCopy).c_str(), plant.copy_owner, 0), 0);
    std::set<std::string> expected_names = {kTarget};
    if (plant.copy_second_name) {
      ASSERT_EQ(link(dir.File(kCopy).c_str(), dir.File("second").c_str()), 0);
      expected_names.insert("second");
    }
    for (const auto& [linked, name] :
         {std::pair{plant.copy_a_link, kCopy}, std::pair{plant.marker_a_link, kMarker}}) {
      if (!linked) continue;
      const std::string real = std::string("real ") + name;
      ASSERT_EQ(rename(dir.File(name).c_str(), dir.File(real).c_str()), 0);
      ASSERT_EQ(symlink(real.c_str(), dir.File(name).c_str()), 0);
      expected_names.insert(real);
    }
    if (plant.copy_missing) {
      ASSERT_EQ(unlink(dir.File(kCopy).c_str()), 0);
    } else if (!row.finished) {
      expected_names.insert(kCopy);  // a leftover: the rule for copies decides on it
    }
    if (row.marker_left) expected_names.insert(kMarker);

    std::unique_ptr<File> held;
    ASSERT_EQ(SystemFileSystem().OpenRead(target, &held), kIoOk);
    bool finished = !row.finished;
    std::vector<std::string> notes;
    EXPECT_EQ(FinishCutInPlace(SystemFileSystem(), target, *held, &finished, &notes), kIoOk);
    EXPECT_EQ(finished, row.finished);
    EXPECT_EQ(dir.Read(kTarget), row.finished ? new_bytes : old_bytes);
    EXPECT_EQ(StatOf(target).st_ino, list.st_ino);
    EXPECT_EQ(Names(dir), expected_names);
  }
}

// The target's owner, after a root run was cut: it may not read root's copy, so it leaves the
// replace to a run that may, and goes on.
TEST(InPlaceTest, ARunThatMayNotReadTheCopyLeavesTheMarkerAndGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: a root run's leftovers cannot be made";
  ScratchDir dir;
  const std::string target = dir.File(kTarget);
  const std::string new_bytes = "new\r\n";
  dir.Write(kTarget, "old\r\n");
  dir.Write(kCopy, new_bytes);
  const struct stat list = StatOf(target);
  dir.Write(kMarker, MarkerLine(list.st_dev, list.st_ino, new_bytes.size(), Crc32(new_bytes)));
  ASSERT_EQ(chmod(dir.File(kMarker).c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir.File(kCopy).c_str(), 0600), 0);
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody to drop root privileges to";
  ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const int status = RunInChild([&] {
    if (!DropRootPrivileges()) return kChildSetupFailed;
    std::unique_ptr<File> held;
    if (SystemFileSystem().OpenRead(target, &held) != kIoOk) return 1;
    bool finished = true;
    std::vector<std::string> notes;
    if (FinishCutInPlace(SystemFileSystem(), target, *held, &finished, &notes) != kIoOk) return 2;
    return finished ? 3 : 0;
  });
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Read(kTarget), "old\r\n");
  EXPECT_EQ(Names(dir), (std::set<std::string>{kTarget, kCopy, kMarker}));
}

// A run killed after it made its marker and before it wrote the marker's line leaves the marker
// empty (or, after a power cut, as zeros): nothing was written over the target yet. Left there,
// it would keep its copy from ever being removed; it is a leftover, unless a live run holds the
// copy, as the run still writing that marker does.
TEST(InPlaceTest, AMarkerWhoseLineWasNeverWrittenIsALeftoverUnlessItsCopyIsHeld) {
  struct Row {
    const char* name;
    std::string marker;
    uid_t marker_owner;
    bool copy_held;
    bool marker_left;
  };
  const Row rows[] = {
      {"an empty marker", "", 0, false, false},
      {"a marker of zeros", std::string(28, '\0'), 0, false, false},
      {"an empty marker whose copy a live run holds", "", 0, true, true},
      {"an empty marker of another user", "", kOtherUser, false, true},
  };
  if (geteuid() != 0) GTEST_SKIP() << "not root: files cannot be given to other users";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.File(kTarget);
    dir.Write(kTarget, "old list\r\n");
    dir.Write(kCopy, "the new list\r\n");
    dir.Write(kMarker, row.marker);
    ASSERT_EQ(chmod(dir.File(kCopy).c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.File(kMarker).c_str(), 0600), 0);
    ASSERT_EQ(chown(dir.File(kMarker).c_str(), row.marker_owner, 0), 0);
    const int held_copy = open(dir.File(kCopy).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held_copy, 0);
    if (row.copy_held) {
      ASSERT_EQ(flock(held_copy, LOCK_EX | LOCK_NB), 0);
    }

    std::unique_ptr<File> held;
    ASSERT_EQ(SystemFileSystem().OpenRead(target, &held), kIoOk);
    bool finished = true;
    std::vector<std::string> notes;
    EXPECT_EQ(FinishCutInPlace(SystemFileSystem(), target, *held, &finished, &notes), kIoOk);
    close(held_copy);
    EXPECT_FALSE(finished);
    EXPECT_EQ(dir.Read(kTarget), "old list\r\n");
    // The copy is for the rule for copies to decide on.
    std::set<std::string> expected = {kTarget, kCopy};
    if (row.marker_left) expected.insert(kMarker);
    EXPECT_EQ(Names(dir), expected);
  }
}

// No room for the copy's length, for want of space, over a quota or past the file-size limit:
// the landing stops before the marker is made and before anything goes over the target.
TEST(InPlaceTest, NoRoomForTheCopysLengthLeavesTheTargetAndNoMarker) {
  struct Row {
    const char* name;
    int errno_value;
  };
  const Row rows[] = {{"no space", ENOSPC}, {"over a quota", EDQUOT}, {"too large", EFBIG}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.File(kTarget);
    dir.Write(kTarget, "old\r\n");
    FaultyFileSystem files;
    TextFile copy(files);
    std::unique_ptr<File> held;
    ASSERT_NO_FATAL_FAILURE(MakeSyncedCopy(files, copy, dir, "the new list\r\nof two lines\r\n",
                                           CopyNames::kFixed, target, &held));
    files.FailAtWithErrno(1, row.errno_value, {FaultyFileSystem::Operation::kAllocate});
    bool begun = true;
    EXPECT_EQ(LandInPlace(files, copy, target, *held, &begun), kDiskWriteError);
    EXPECT_TRUE(files.injected());
    EXPECT_FALSE(begun);
    EXPECT_EQ(copy.Close(), kIoOk);
    EXPECT_EQ(dir.Read(kTarget), "old\r\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{kTarget, kCopy})) << "the caller's copy";
  }
}

// The copy is read back by its name for the write over the target: a file put under that name
// meanwhile is refused before anything of it goes over the target.
TEST(InPlaceTest, ACopyReadBackThatIsNotTheFileWrittenIsRefused) {
  ScratchDir dir;
  const std::string target = dir.File(kTarget);
  dir.Write(kTarget, "old\r\n");
  dir.Write("planted", "planted lines\r\n");
  FaultyFileSystem files;
  TextFile copy(files);
  std::unique_ptr<File> held;
  ASSERT_NO_FATAL_FAILURE(
      MakeSyncedCopy(files, copy, dir, "the new list\r\n", CopyNames::kFixed, target, &held));
  files.DoBefore(FaultyFileSystem::Operation::kOpen, 1, [&] {
    ASSERT_EQ(rename(dir.File("planted").c_str(), dir.File(kCopy).c_str()), 0);
  });
  bool begun = true;
  EXPECT_EQ(LandInPlace(files, copy, target, *held, &begun), kAccessDenied);
  EXPECT_FALSE(begun);
  EXPECT_EQ(copy.Close(), kIoOk);
  EXPECT_EQ(dir.Read(kTarget), "old\r\n");
  EXPECT_EQ(Names(dir), (std::set<std::string>{kTarget, kCopy}));
}

// A marker names the target by its birth and generation where the file system keeps them: one
// that tells another birth or generation was left for an earlier file of the target's number. It
// is not finished, and it and its copy go, with a note; one of the earlier format, which names the
// device and the number alone, is finished on those as before.
TEST(InPlaceTest, TheBirthAndGenerationOfTheTargetDecideWhichFileAMarkerNames) {
  struct Row {
    const char* name;
    // The marker's last two words, from the target's own ("" for the earlier format).
    std::string (*words)(const std::string& born, const std::string& generation);
    bool other_device;
    bool finished;
    bool noted;
  };
  const Row rows[] = {
      {"the target's own", [](const std::string& b, const std::string& g) { return b + " " + g; },
       false, true, false},
      {"the target's own on another device",
       [](const std::string& b, const std::string& g) { return b + " " + g; }, true, true, false},
      {"another birth",
       [](const std::string& b, const std::string& g) {
         return std::to_string(std::stoll(b) - 1) + " " + g;
       },
       false, false, true},
      {"another generation",
       [](const std::string& b, const std::string& g) {
         return b + " " + std::to_string(std::stoul(g) + 1);
       },
       false, false, true},
      {"neither known, the device's",
       [](const std::string&, const std::string&) { return std::string("- -"); }, false, true,
       false},
      {"neither known, another device",
       [](const std::string&, const std::string&) { return std::string("- -"); }, true, false,
       false},
      {"the earlier format", [](const std::string&, const std::string&) { return std::string(); },
       false, true, false},
      {"the earlier format, another device",
       [](const std::string&, const std::string&) { return std::string(); }, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.File(kTarget);
    const std::string new_bytes = "the new list\r\n";
    dir.Write(kTarget, "old\r\n");
    dir.Write(kCopy, new_bytes);
    const std::string origin = OriginWords(target);
    const std::size_t space = origin.find(' ', 1);
    const std::string born = origin.substr(1, space - 1);
    const std::string generation = origin.substr(space + 1);
    if (born == "-" || generation == "-") {
      GTEST_SKIP() << "the scratch directory's file system keeps no birth time or generation";
    }
    const struct stat list = StatOf(target);
    std::string line = MarkerLine(list.st_dev + (row.other_device ? 1 : 0), list.st_ino,
                                  new_bytes.size(), Crc32(new_bytes));
    const std::string words = row.words(born, generation);
    if (!words.empty()) line.insert(line.size() - 1, " " + words);
    dir.Write(kMarker, line);
    ASSERT_EQ(chmod(dir.File(kMarker).c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.File(kCopy).c_str(), 0600), 0);

    std::unique_ptr<File> held;
    ASSERT_EQ(SystemFileSystem().OpenRead(target, &held), kIoOk);
    bool finished = !row.finished;
    std::vector<std::string> notes;
    EXPECT_EQ(FinishCutInPlace(SystemFileSystem(), target, *held, &finished, &notes), kIoOk);
    EXPECT_EQ(finished, row.finished);
    EXPECT_EQ(dir.Read(kTarget), row.finished ? new_bytes : "old\r\n");
    EXPECT_EQ(notes.size(), row.noted ? 1u : 0u) << ::testing::PrintToString(notes);
    std::set<std::string> left = {kTarget};
    if (!row.finished && !row.noted) left = {kTarget, kCopy, kMarker};
    EXPECT_EQ(Names(dir), left);
  }
}

TEST(InPlaceTest, ACopyIsNotNamedAfterAMarkerLeftThere) {
  // A marker an earlier run left under the digits drawn would stop this run's own marker.
  ScratchDir dir;
  dir.Write("BTQ00001.MRK", "left\n");
  int drawn = 0;
  const CopyNameSource names = InPlaceCopyNames(SystemFileSystem(), dir.path().string() + "/", [&] {
    return ++drawn == 1 ? std::string("BTQ00001.TMP") : std::string("BTQ00002.TMP");
  });
  EXPECT_EQ(names(), "BTQ00002.TMP");
  EXPECT_EQ(drawn, 2);
}

}  // namespace
}  // namespace btq::testing
