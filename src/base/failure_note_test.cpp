/*
 * Exercises the single failure note: replacing it, holding it and cutting it to its room. The note
 * is static and outlives a test, so each test begins by noting a failure of its own.
 */
#include "base/failure_note.h"

#include <gtest/gtest.h>

#include <string>

namespace btq {
namespace {

TEST(FailureNoteTest, TheLastFailureIsKeptForItsNumber) {
  NoteFailure(kFileNotFound, "/srv/vorn/3rdparty.dat", "no such file or directory");
  // Path and cause are both shorter than the ones before, so a size left over from the first note
  // would show.
  NoteFailure(kAccessDenied, "/srv/btq/3rdparty.tmp", "held by another run");
  ASSERT_TRUE(NotedFailure(kAccessDenied));
  EXPECT_EQ(NotedFailure(kAccessDenied)->path, "/srv/btq/3rdparty.tmp");
  EXPECT_EQ(NotedFailure(kAccessDenied)->cause, "held by another run");
  // A stop for another number has no note of its own.
  EXPECT_FALSE(NotedFailure(kFileNotFound));
  EXPECT_FALSE(NotedFailure(kIoOk));
  // Success is never noted.
  EXPECT_EQ(NoteFailure(kIoOk, "/x", "nothing"), kIoOk);
  EXPECT_EQ(NotedFailure(kAccessDenied)->path, "/srv/btq/3rdparty.tmp");
}

TEST(FailureNoteTest, TidyingUpKeepsTheFirstFailure) {
  NoteFailure(kDiskWriteError, "/srv/vorn/3rdparty.dat", "no space left");
  {
    const KeepFailureNote keep;
    NoteFailure(kWriteFault, "/srv/vorn/3rdparty.dat", "input/output error");
    // Has the same number as the first failure, so only the path checked below can tell whether
    // the note was overwritten.
    NoteFailure(kDiskWriteError, "/elsewhere", "no space left");
  }
  ASSERT_TRUE(NotedFailure(kDiskWriteError));
  EXPECT_EQ(NotedFailure(kDiskWriteError)->path, "/srv/vorn/3rdparty.dat");
  // Once the tidying-up is over, failures are noted again.
  NoteFailure(kWriteFault, "/b", "input/output error");
  EXPECT_TRUE(NotedFailure(kWriteFault));
}

TEST(FailureNoteTest, ALongPathIsCutToTheRoom) {
  const std::string path = "/" + std::string(10000, 'p');
  // The path is 10001 bytes and the cause 1000, both beyond their rooms of 4096 and 128.
  NoteFailure(kPathNotFound, path, std::string(1000, 'c'));
  ASSERT_TRUE(NotedFailure(kPathNotFound));
  EXPECT_EQ(NotedFailure(kPathNotFound)->path, path.substr(0, 4096));
  EXPECT_EQ(NotedFailure(kPathNotFound)->cause.size(), 128u);
}

}  // namespace
}  // namespace btq
