/*
 * Runs ReplaceFile on real files in a scratch directory, through a file system that logs its
 * operations and can be told to fail one or to act just before one. The fixture writes a target
 * with old contents and supplies steps that make "target.tmp" and write one line to it. Each test
 * runs one or more replacements and compares the result, the target's bytes and, where it matters,
 * the flag, the copy's absence, the logged order of tidying up and the failure note.
 */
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

// A replacement of "target" through "target.tmp", with the steps a row chooses.
class ReplaceFileTest : public ::testing::Test {
 protected:
  ReplaceFileTest() {
    dir_.Write("target", "old\r\n");
    // These bits differ from the 0600 the copy is made with, so a copy that was not given the
    // target's attributes shows.
    chmod(dir_.File("target").c_str(), 0640);
  }

  ReplaceSteps Steps(bool keep_open) {
    ReplaceSteps steps;
    steps.make_copy = [this](TextFile& copy) {
      return copy.Create(dir_.File("target.tmp"), CreateMode::kExclusiveOwnerOnly);
    };
    steps.write = [](TextFile& copy) { return copy.WriteLine("new"); };
    steps.keep_open_until_replaced = keep_open;
    // Only a copy kept open has its identity compared after the rename, so the two values of
    // `keep_open` also run with and without that check.
    steps.check_name_after_rename = keep_open;
    return steps;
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
  for (bool keep_open : {true, false}) {
    SCOPED_TRACE(keep_open ? "kept open" : "closed before the rename");
    // Written anew for each round: the "new" left by the first would hide a second that replaced
    // nothing.
    dir_.Write("target", "old\r\n");
    bool replaced = false;
    ASSERT_EQ(ReplaceFile(files_, dir_.File("target"), Steps(keep_open), &replaced), kIoOk);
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
    bool keep_open;
    std::vector<std::string> tidy_up;
  };
  const Row rows[] = {
      // Removed while still open, and so locked, so that no other run takes it meanwhile.
      {"a copy kept open is removed, then closed", true, {"unlink", "close"}},
      {"a copy closed before the rename is closed, then removed", false, {"close", "unlink"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FaultyFileSystem files;
    // The five bytes of "new" and CR LF stay in the buffer until Sync, so this write fails there
    // and not in the `write` step.
    files.FailAt(1, kDiskWriteError, {Operation::kWrite});
    // Starts as true to show that ReplaceFile clears it.
    bool replaced = true;
    EXPECT_EQ(ReplaceFile(files, dir_.File("target"), Steps(row.keep_open), &replaced),
              kDiskWriteError);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(TidyUp(files), row.tidy_up);
    // The note must still be that of the write, although the copy was closed and removed after it.
    ASSERT_TRUE(NotedFailure(kDiskWriteError));
    EXPECT_EQ(NotedFailure(kDiskWriteError)->path, dir_.File("target.tmp"));
    EXPECT_EQ(dir_.Read("target"), "old\r\n");
    EXPECT_FALSE(dir_.Exists("target.tmp"));
  }
}

TEST_F(ReplaceFileTest, ACopyTheCheckNoLongerWantsIsRemoved) {
  ReplaceSteps steps = Steps(true);
  steps.check = [](bool* still_wanted) {
    *still_wanted = false;
    return kIoOk;
  };
  bool replaced = true;
  EXPECT_EQ(ReplaceFile(files_, dir_.File("target"), steps, &replaced), kIoOk);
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
  EXPECT_EQ(ReplaceFile(files_, dir_.File("target"), Steps(true), &replaced), kAccessDenied);
  ASSERT_TRUE(NotedFailure(kAccessDenied));
  EXPECT_EQ(NotedFailure(kAccessDenied)->cause,
            "another file took its name right after the rename");
  // The rename itself took place, so the old contents are gone and the name keeps the other file.
  EXPECT_EQ(dir_.Read("target"), "other\r\n");
}

}  // namespace
}  // namespace btq
