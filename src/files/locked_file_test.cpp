#include "files/locked_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

using Operation = FaultyFileSystem::Operation;

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_ino;
}

TEST(OpenLockedTest, AFileLockedByAnotherRunIsRefusedAndLeftAlone) {
  ScratchDir dir;
  dir.Write("file", "another run's\r\n");
  // Another run: another open file description holding the lock.
  const int other = open(dir.File("file").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  TextFile file(SystemFileSystem());
  EXPECT_EQ(OpenLocked(SystemFileSystem(), file, dir.File("file")), kAccessDenied);
  EXPECT_EQ(dir.Read("file"), "another run's\r\n");
  close(other);
  // Once the other run is done, the lock is there to take.
  EXPECT_EQ(OpenLocked(SystemFileSystem(), file, dir.File("file")), kIoOk);
  EXPECT_EQ(file.Close(), kIoOk);
}

TEST(OpenLockedTest, AFileRenamedOverTheNameBeforeTheLockIsLetGo) {
  // The classic hole: between the open and the lock, another run renames its finished copy over
  // the name. The lock taken then is on a file that no longer has the name; it must be let go and
  // the file the name now names locked instead.
  ScratchDir dir;
  dir.Write("file", "old\r\n");
  dir.Write("replacement", "new\r\n");
  FaultyFileSystem files;
  files.DoBefore(Operation::kLock, 1, [&dir] {
    ASSERT_EQ(std::rename(dir.File("replacement").c_str(), dir.File("file").c_str()), 0);
  });
  TextFile file(files);
  ASSERT_EQ(OpenLocked(files, file, dir.File("file")), kIoOk);
  FileIdentity held;
  ASSERT_EQ(file.file().Identify(&held), kIoOk);
  EXPECT_EQ(held.inode, InodeOf(dir.File("file")));
  int locks = 0;
  for (const auto& record : files.log()) locks += record.operation == Operation::kLock;
  EXPECT_EQ(locks, 2);
  ASSERT_EQ(file.Close(), kIoOk);
}

// Waits as often as it is told to, and lets the test act at each wait, as another run would
// meanwhile; keeps how long each wait was asked to be.
class CountingWaiter final : public LockWaiter {
 public:
  CountingWaiter(int most, std::function<void(int)> at_wait)
      : most_(most), at_wait_(std::move(at_wait)) {}
  bool WaitAgain(int milliseconds) override {
    if (waits_ == most_) return false;
    asked_.push_back(milliseconds);
    at_wait_(++waits_);
    return true;
  }
  int waits() const { return waits_; }
  const std::vector<int>& asked() const { return asked_; }

 private:
  const int most_;
  std::function<void(int)> at_wait_;
  int waits_ = 0;
  std::vector<int> asked_;
};

TEST(OpenLockedTest, ALockAnotherRunHoldsIsWaitedForAsLongAsTheWaiterSays) {
  struct Row {
    const char* name;
    int most_waits;
    int let_go_at;  // the wait at which the other run lets go; 0: never
    bool replaced;  // the other run renames a new file over the name before it lets go
    IoError error;
    int waits;
  };
  const Row rows[] = {
      {"let go at the second wait", 5, 2, false, kIoOk, 2},
      {"let go at the last wait", 3, 3, false, kIoOk, 3},
      {"never let go", 3, 0, false, kAccessDenied, 3},
      {"no waiting at all", 0, 0, false, kAccessDenied, 0},
      {"replaced, then let go", 5, 2, true, kIoOk, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.Write("file", "another run's\r\n");
    dir.Write("replacement", "new\r\n");
    int other = open(dir.File("file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    CountingWaiter waiter(row.most_waits, [&](int wait) {
      if (wait != row.let_go_at) return;
      if (row.replaced) std::rename(dir.File("replacement").c_str(), dir.File("file").c_str());
      close(other);
      other = -1;
    });
    TextFile file(SystemFileSystem());
    EXPECT_EQ(OpenLocked(SystemFileSystem(), file, dir.File("file"), &waiter), row.error);
    EXPECT_EQ(waiter.waits(), row.waits);
    if (row.error == kIoOk) {
      FileIdentity held;
      ASSERT_EQ(file.file().Identify(&held), kIoOk);
      EXPECT_EQ(held.inode, InodeOf(dir.File("file")));
      ASSERT_EQ(file.Close(), kIoOk);
    } else {
      EXPECT_EQ(dir.Read("file"), "another run's\r\n");
    }
    if (other >= 0) close(other);
  }
}

TEST(OpenLockedTest, ALockLetGoIsTriedSoonAfterAndOneHeldLongSeldom) {
  // In a crowd of waiting runs the lock goes from one to the next as each lets go: waits of a
  // fixed twentieth of a second made each hand-over wait one out. The waits start at a
  // millisecond and double up to 50 ms, afresh for the new file the name names once the run
  // before has replaced it (and holds its new file a moment longer).
  struct Row {
    const char* name;
    int let_go_at;    // the wait at which the other run lets go of the file it holds
    int replaced_at;  // the wait at which it renames a file of its own over the name; 0: never
    std::vector<int> asked;  // the milliseconds of each wait
  };
  const Row rows[] = {
      {"held through nine waits", 9, 0, {1, 2, 4, 8, 16, 32, 50, 50, 50}},
      {"replaced at the third wait", 5, 3, {1, 2, 4, 1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.Write("file", "another run's\r\n");
    dir.Write("replacement", "new\r\n");
    int old_file = open(dir.File("file").c_str(), O_RDONLY | O_CLOEXEC);
    int new_file = open(dir.File("replacement").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(old_file, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(flock(new_file, LOCK_EX | LOCK_NB), 0);
    CountingWaiter waiter(20, [&](int wait) {
      if (wait == row.replaced_at) {
        std::rename(dir.File("replacement").c_str(), dir.File("file").c_str());
        close(std::exchange(old_file, -1));
      }
      if (wait == row.let_go_at) {
        if (old_file >= 0) close(std::exchange(old_file, -1));
        close(std::exchange(new_file, -1));
      }
    });
    TextFile file(SystemFileSystem());
    EXPECT_EQ(OpenLocked(SystemFileSystem(), file, dir.File("file"), &waiter), kIoOk);
    EXPECT_EQ(waiter.asked(), row.asked);
    ASSERT_EQ(file.Close(), kIoOk);
    if (old_file >= 0) close(old_file);
    if (new_file >= 0) close(new_file);
  }
}

TEST(OpenLockedTest, AFailureOfTheLockItselfIsNotWaitedFor) {
  ScratchDir dir;
  dir.Write("file", "x\r\n");
  FaultyFileSystem files;
  files.FailAt(1, kGeneralFailure, {Operation::kLock});
  CountingWaiter waiter(5, [](int) {});
  TextFile file(files);
  EXPECT_EQ(OpenLocked(files, file, dir.File("file"), &waiter), kGeneralFailure);
  EXPECT_EQ(waiter.waits(), 0);
}

}  // namespace
}  // namespace btq::testing
