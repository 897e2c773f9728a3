/*
 * Checks the naming and creation of a run's own copy against real files in a scratch directory.
 * Other runs are played by extra descriptors in the same process: flock belongs to the open file
 * description, so such a descriptor keeps MakeOwnCopy out as another process would. MakeOwnCopy
 * gets a fixed name source here, and the set of names left in the directory then shows what was
 * removed and what was kept.
 */
#include "files/own_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

std::set<std::string> Names(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(OwnCopyTest, TheNamesAreOfThePatternAndNothingElseIs) {
  struct Row {
    const char* name;
    bool of_the_pattern;
  };
  const Row rows[] = {
      {"BTQ0A1F9.TMP", true},  {"BTQFFFFF.TMP", true},   {"btq0a1f9.tmp", false},
      {"BTQ0A1F.TMP", false},  {"BTQ0A1F9A.TMP", false}, {"BTQ0A1G9.TMP", false},
      {"3rdparty.tmp", false}, {"BTQ.CFG", false},       {"BTQ0A1F9.TMPX", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsCopyName(row.name), row.of_the_pattern);
  }
  for (int i = 0; i < 100; ++i) {
    const std::string name = RandomCopyName();
    ASSERT_TRUE(IsCopyName(name)) << name;
  }
}

TEST(OwnCopyTest, AFreshCopyIsLockedForItsOwnerAloneAndUnderANewName) {
  ScratchDir dir;
  dir.Write("BTQ00001.TMP", "another run's");
  // Must stay open until MakeOwnCopy returns: closing it drops the lock, and the file would then
  // be removed as a leftover.
  const int live = open(dir.File("BTQ00001.TMP").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
  dir.Write("BTQ00003.TMP", "left by a killed run");
  // The first name is taken by the live run's file, so the exclusive create fails with
  // kAccessDenied and the second attempt uses BTQ00002.TMP.
  int next = 0;
  TextFile copy(SystemFileSystem());
  ASSERT_EQ(MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(),
                        [&] { return ++next == 1 ? std::string("BTQ00001.TMP") : "BTQ00002.TMP"; }),
            kIoOk);
  EXPECT_EQ(copy.name(), dir.File("BTQ00002.TMP"));
  struct stat made {};
  ASSERT_EQ(stat(dir.File("BTQ00002.TMP").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  const int other = open(dir.File("BTQ00002.TMP").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the copy is not locked";
  close(other);
  // The leftover of the pattern, this user's, one name, unlocked: removed first.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"BTQ00001.TMP", "BTQ00002.TMP"}));
  EXPECT_EQ(dir.Read("BTQ00001.TMP"), "another run's");
  ASSERT_EQ(copy.Close(), kIoOk);
  close(live);
}

TEST(OwnCopyTest, OnlyLeftoversNoRunHoldsWithOneNameAreRemoved) {
  ScratchDir dir;
  dir.Write("BTQ0000A.TMP", "left by a killed run");
  dir.Write("BTQ0000B.TMP", "held by a live run");
  dir.Write("BTQ0000C.TMP", "with a second name");
  // The link raises the file's count of names to 2, and a leftover is removed only when it is 1.
  ASSERT_EQ(link(dir.File("BTQ0000C.TMP").c_str(), dir.File("second").c_str()), 0);
  dir.Write("target", "a link's target");
  std::filesystem::create_symlink(dir.File("target"), dir.File("BTQ0000D.TMP"));
  dir.Write("BTQ0000e.TMP", "not of the pattern");
  // Named by a marker: the next run on its target finishes writing it there.
  dir.Write("BTQ0000F.TMP", "named by a marker");
  dir.Write("BTQ0000F.MRK", "the marker");
  // A marker of other digits names another copy.
  dir.Write("BTQ0000E.TMP", "left by a killed run");
  // MarkerNameOf turns BTQ0000E.TMP into BTQ0000E.MRK, which does not exist, so this marker does
  // not keep that copy.
  dir.Write("BTQ0000D.MRK", "another copy's marker");
  const int live = open(dir.File("BTQ0000B.TMP").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
  TextFile copy(SystemFileSystem());
  ASSERT_EQ(
      MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(), [] { return std::string("BTQ00010.TMP"); }),
      kIoOk);
  ASSERT_EQ(copy.Close(), kIoOk);
  close(live);
  // Only BTQ0000A.TMP and BTQ0000E.TMP are gone; the new copy outlives its Close.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"BTQ0000B.TMP", "BTQ0000C.TMP", "second", "target",
                                               "BTQ0000D.TMP", "BTQ0000e.TMP", "BTQ00010.TMP",
                                               "BTQ0000F.TMP", "BTQ0000F.MRK", "BTQ0000D.MRK"}));
  EXPECT_EQ(dir.Read("target"), "a link's target");
}

TEST(OwnCopyTest, EveryNameTakenIsAccessDeniedAndLeavesNothing) {
  ScratchDir dir;
  // The directory has a name of the pattern but is no regular file, so the look for leftovers
  // passes it by. The source gives the same name at each of the 16 attempts, and then
  // kAccessDenied is returned.
  std::filesystem::create_directory(dir.File("BTQ00001.TMP"));
  TextFile copy(SystemFileSystem());
  EXPECT_EQ(
      MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(), [] { return std::string("BTQ00001.TMP"); }),
      kAccessDenied);
  EXPECT_EQ(Names(dir), std::set<std::string>{"BTQ00001.TMP"});
}

}  // namespace
}  // namespace btq::testing
