#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/failure_note.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace btq {
namespace {

using testing::FaultyFileSystem;
using Operation = FaultyFileSystem::Operation;

// A replacement of "target" through "target.tmp", the copy held open until it has replaced the
// target, and made for its owner only or with the bits the process gives a new file, as a row
// chooses.
class ReplaceFileTest : public ::testing::Test {
 protected:
  ReplaceFileTest() {
    dir_.Write("target", "old\r\n");
    // These bits differ from the 0600 the copy is made with, so a copy that was not given the
    // target's attributes shows.
    chmod(dir_.File("target").c_str(), 0640);
  }

  // `*replaced` tells whether the copy replaced the target, not when it was no longer wanted once
  // written.
  IoError Replace(FileSystem& files, CreateMode mode, bool* replaced, bool still_wanted = true) {
    const IoError error = RenameKeptOpen(files, mode, still_wanted);
    *replaced = error == kIoOk && still_wanted;
    return error;
  }

  IoError MakeAndWrite(FileSystem& files, OwnCopy& copy, CreateMode mode) {
    if (IoError error = copy.Create(dir_.File("target.tmp"), mode)) return error;
    if (IoError error = TakeAttributes(files, dir_.File("target"), copy.file())) return error;
    if (IoError error = copy.WriteLine("new")) return error;
    return copy.Sync();
  }

  IoError RenameKeptOpen(FileSystem& files, CreateMode mode, bool still_wanted) {
    OwnCopy copy(files);
    if (IoError error = MakeAndWrite(files, copy, mode)) return error;
    if (!still_wanted) return kIoOk;
    return RenameOver(files, copy, dir_.File("target"));
  }

  // The closes and removes of the copy after the first failure, in their order.
  std::vector<std::string> TidyUp(const FaultyFileSystem& files) const {
    std::vector<std::string> steps;
    bool failed = false;
    for (const auto& record : files.log()) {
      // Counting starts at the first write, the one the caller makes fail, so whatever comes
      // before it is left out.
      failed = failed || record.operation == Operation::kWrite;
      if (failed && record.path == dir_.File("target.tmp") &&
          (record.operation == Operation::kClose || record.operation == Operation::kUnlink)) {
        steps.push_back(FaultyFileSystem::NameOf(record.operation));
      }
    }
    return steps;
  }

  testing::ScratchDir dir_;
  FaultyFileSystem files_;
};

TEST_F(ReplaceFileTest, ReplacesTheTargetWithACopyOfItsBits) {
  for (CreateMode mode : {CreateMode::kExclusiveOwnerOnly, CreateMode::kExclusive}) {
    SCOPED_TRACE(mode == CreateMode::kExclusiveOwnerOnly ? "made for its owner only"
                                                         : "made with the process's bits");
    dir_.Write("target", "old\r\n");
    bool replaced = false;
    ASSERT_EQ(Replace(files_, mode, &replaced), kIoOk);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(dir_.Read("target"), "new\r\n");
    EXPECT_FALSE(dir_.Exists("target.tmp"));
    struct stat status {};
    ASSERT_EQ(stat(dir_.File("target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }
}

TEST_F(ReplaceFileTest, AFailureRemovesTheCopyAndLeavesTheTarget) {
  struct Row {
    const char* name;
    CreateMode mode;
    std::vector<std::string> tidy_up;
  };
  // Removed while still open, and so locked, so that no other run takes it meanwhile.
  const Row rows[] = {
      {"a copy for its owner only is removed, then closed",
       CreateMode::kExclusiveOwnerOnly,
       {"unlink", "close"}},
      {"a copy with the process's bits is removed, then closed",
       CreateMode::kExclusive,
       {"unlink", "close"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FaultyFileSystem files;
    files.FailAt(1, kDiskWriteError, {Operation::kWrite});
    bool replaced = true;
    EXPECT_EQ(Replace(files, row.mode, &replaced), kDiskWriteError);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(TidyUp(files), row.tidy_up);
    ASSERT_TRUE(NotedFailure(kDiskWriteError));
    EXPECT_EQ(NotedFailure(kDiskWriteError)->path, dir_.File("target.tmp"));
    EXPECT_EQ(dir_.Read("target"), "old\r\n");
    EXPECT_FALSE(dir_.Exists("target.tmp"));
  }
}

TEST_F(ReplaceFileTest, ACopyTheCheckNoLongerWantsIsRemoved) {
  bool replaced = true;
  EXPECT_EQ(Replace(files_, CreateMode::kExclusiveOwnerOnly, &replaced, /*still_wanted=*/false),
            kIoOk);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(dir_.Read("target"), "old\r\n");
  EXPECT_FALSE(dir_.Exists("target.tmp"));
}

TEST_F(ReplaceFileTest, AnotherFileRenamedOverTheTargetRightAfterTheRenameIsRefused) {
  dir_.Write("other", "other\r\n");
  // The copy's identity is the first look, the target's name after the rename the second.
  files_.DoBefore(Operation::kInspect, 2, [this] {
    ASSERT_EQ(std::rename(dir_.File("other").c_str(), dir_.File("target").c_str()), 0);
  });
  bool replaced = false;
  EXPECT_EQ(Replace(files_, CreateMode::kExclusiveOwnerOnly, &replaced), kAccessDenied);
  ASSERT_TRUE(NotedFailure(kAccessDenied));
  EXPECT_EQ(NotedFailure(kAccessDenied)->cause,
            "another file took its name right after the rename");
  EXPECT_EQ(dir_.Read("target"), "other\r\n");
}

}  // namespace
}  // namespace btq
