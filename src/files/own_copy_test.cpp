/*
 * Checks how a run makes its temporary copy in a directory and which leftovers it clears away
 * there. Apart from the check of the name pattern, the tests fill a scratch directory, call
 * MakeOwnCopy with a callable that hands out fixed names in place of random ones, and compare the
 * directory's whole listing with the expected set. Locks taken on a second descriptor stand for
 * other live runs, and FaultyFileSystem slips a change in just before a chosen operation, so that
 * races happen the same way each time.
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

#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

// A set, since the directory is listed in no fixed order; comparing whole sets shows a file too
// many as well as one missing. A symbolic link is listed under its own name, not its target's.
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
  // The pattern is "BTQ", five upper-case hex digits and ".TMP": "0A1F" is one digit short,
  // "0A1F9A" one too long, and "G" is no hex digit.
  const Row rows[] = {
      {"BTQ0A1F9.TMP", true},  {"BTQFFFFF.TMP", true},   {"btq0a1f9.tmp", false},
      {"BTQ0A1F.TMP", false},  {"BTQ0A1F9A.TMP", false}, {"BTQ0A1G9.TMP", false},
      {"3rdparty.tmp", false}, {"BTQ.CFG", false},       {"BTQ0A1F9.TMPX", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsCopyName(row.name), row.of_the_pattern);
  }
  // The names are random, so one draw would show little; the first bad one ends the test and is
  // printed.
  for (int i = 0; i < 100; ++i) {
    const std::string name = RandomCopyName();
    ASSERT_TRUE(IsCopyName(name)) << name;
  }
}

TEST(OwnCopyTest, AFreshCopyIsLockedForItsOwnerAloneAndUnderANewName) {
  ScratchDir dir;
  dir.Write("BTQ00001.TMP", "another run's");
  // flock locks belong to the open file description, not to the process, so this descriptor
  // conflicts with one opened later in the same process, as another run's would. Reading access is
  // enough for an exclusive lock.
  const int live = open(dir.File("BTQ00001.TMP").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
  dir.Write("BTQ00003.TMP", "left by a killed run");
  int next = 0;
  TextFile copy(SystemFileSystem());
  // The first draw gives the name already taken, the second a free one, so success needs a new
  // draw after the clash.
  ASSERT_EQ(MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(),
                        [&] { return ++next == 1 ? std::string("BTQ00001.TMP") : "BTQ00002.TMP"; }),
            kIoOk);
  EXPECT_EQ(copy.name(), dir.File("BTQ00002.TMP"));
  struct stat made {};
  ASSERT_EQ(stat(dir.File("BTQ00002.TMP").c_str(), &made), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so none of
  // these may be set beyond the owner's read and write.
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  const int other = open(dir.File("BTQ00002.TMP").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // LOCK_NB makes the attempt fail at once; without it the test would wait forever on the lock
  // that `copy` holds.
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
  ASSERT_EQ(link(dir.File("BTQ0000C.TMP").c_str(), dir.File("second").c_str()), 0);
  dir.Write("target", "a link's target");
  std::filesystem::create_symlink(dir.File("target"), dir.File("BTQ0000D.TMP"));
  // Differs from "BTQ0000E.TMP" below only in case, so the scratch directory must be on a file
  // system that tells case apart.
  dir.Write("BTQ0000e.TMP", "not of the pattern");
  // Named by a marker: the next run on its target finishes writing it there.
  dir.Write("BTQ0000F.TMP", "named by a marker");
  dir.Write("BTQ0000F.MRK", "the marker");
  // A marker of other digits names another copy.
  dir.Write("BTQ0000E.TMP", "left by a killed run");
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
  // Of the eleven names put there, only "BTQ0000A.TMP" and "BTQ0000E.TMP" are gone; the new copy
  // makes ten.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"BTQ0000B.TMP", "BTQ0000C.TMP", "second", "target",
                                               "BTQ0000D.TMP", "BTQ0000e.TMP", "BTQ00010.TMP",
                                               "BTQ0000F.TMP", "BTQ0000F.MRK", "BTQ0000D.MRK"}));
  EXPECT_EQ(dir.Read("target"), "a link's target");
}

// What the look for leftovers leaves alone where the file changes between the look at its name
// and the lock: one given a second name meanwhile, and one put under the name meanwhile, which is
// not the file looked at.
TEST(OwnCopyTest, ALeftoverThatIsNotTheRunnersOrNotAsLookedAtIsLeftAlone) {
  using Operation = FaultyFileSystem::Operation;
  // Static, so that the lambdas below can use it without a capture: one with a capture would not
  // convert to the function pointer in Row.
  static constexpr char kLeftover[] = "BTQ0000A.TMP";
  struct Row {
    const char* name;
    // Done just before the operation given, the first of its kind in the look.
    Operation before;
    void (*meanwhile)(const ScratchDir& dir);
    std::set<std::string> left;
  };
  const Row rows[] = {
      {"given a second name after its name was looked at",
       Operation::kLock,
       [](const ScratchDir& dir) {
         ASSERT_EQ(link(dir.File(kLeftover).c_str(), dir.File("second").c_str()), 0);
       },
       {kLeftover, "second", "BTQ00010.TMP"}},
      {"another file put under its name after it was looked at",
       Operation::kOpen,
       [](const ScratchDir& dir) {
         dir.Write("put", "another file");
         // The rename swaps the file in one step: the name never goes missing, but leads to
         // another file than the one looked at.
         ASSERT_EQ(rename(dir.File("put").c_str(), dir.File(kLeftover).c_str()), 0);
       },
       {kLeftover, "BTQ00010.TMP"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.Write(kLeftover, "left by a killed run");
    FaultyFileSystem files;
    files.DoBefore(row.before, 1, [&] { row.meanwhile(dir); });
    TextFile copy(files);
    ASSERT_EQ(MakeOwnCopy(files, copy, dir.Dir(), [] { return std::string("BTQ00010.TMP"); }),
              kIoOk);
    ASSERT_EQ(copy.Close(), kIoOk);
    EXPECT_EQ(Names(dir), row.left);
  }
}

// A user who is not root leaves another user's leftover alone, one it may open, lock and remove.
TEST(OwnCopyTest, AnotherUsersLeftoverIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: files cannot be given to other users";
  ScratchDir dir;
  dir.Write("BTQ0000A.TMP", "left by another user's killed run");
  ASSERT_EQ(chown(dir.File("BTQ0000A.TMP").c_str(), 4242, 4242), 0);
  ASSERT_EQ(chmod(dir.File("BTQ0000A.TMP").c_str(), 0644), 0);
  // With write access to the directory and no sticky bit, any user may remove any file in it, so
  // permissions alone would not save the leftover.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // Privileges are dropped in a child so that this process stays root for the steps after it. The
  // status tells the failed step: 1 for making the copy, 2 for closing it.
  const int status = RunInChild([&] {
    if (!DropRootPrivileges()) return kChildSetupFailed;
    TextFile copy(SystemFileSystem());
    if (MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(),
                    [] { return std::string("BTQ00010.TMP"); }) != kIoOk) {
      return 1;
    }
    return copy.Close() == kIoOk ? 0 : 2;
  });
  // Put back before the skip below, so that both ways out leave the directory with it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"BTQ0000A.TMP", "BTQ00010.TMP"}));
}

// Another run's look for leftovers may take the new copy for one and remove it before this run
// locks it: the copy that this run keeps is one its name names.
TEST(OwnCopyTest, ACopyRemovedBeforeItsLockIsMadeAnewUnderAnotherName) {
  ScratchDir dir;
  FaultyFileSystem files;
  // The directory starts empty, so the first lock is the new copy's own. An unlinked file that is
  // still open can be locked all the same, so the lock's success does not show that the name still
  // exists.
  files.DoBefore(FaultyFileSystem::Operation::kLock, 1,
                 [&] { ASSERT_EQ(unlink(dir.File("BTQ00001.TMP").c_str()), 0); });
  int drawn = 0;
  TextFile copy(files);
  ASSERT_EQ(
      MakeOwnCopy(files, copy, dir.Dir(),
                  [&] { return ++drawn == 1 ? std::string("BTQ00001.TMP") : "BTQ00002.TMP"; }),
      kIoOk);
  EXPECT_EQ(copy.name(), dir.File("BTQ00002.TMP"));
  FileIdentity named;
  FileIdentity held;
  ASSERT_EQ(SystemFileSystem().IdentifyName(copy.name(), &named), kIoOk) << "the copy has no name";
  ASSERT_EQ(copy.file().Identify(&held), kIoOk);
  // Equal names would not prove it: the file found by name must be the very one held open.
  EXPECT_TRUE(named.SameFile(held));
  ASSERT_EQ(copy.Close(), kIoOk);
  EXPECT_EQ(Names(dir), std::set<std::string>{"BTQ00002.TMP"});
}

TEST(OwnCopyTest, EveryNameTakenIsAccessDeniedAndLeavesNothing) {
  ScratchDir dir;
  // A directory blocks the name and is no leftover file to clear away. As the callable repeats
  // that one name, the call can return only if the number of tries is limited.
  std::filesystem::create_directory(dir.File("BTQ00001.TMP"));
  TextFile copy(SystemFileSystem());
  EXPECT_EQ(
      MakeOwnCopy(SystemFileSystem(), copy, dir.Dir(), [] { return std::string("BTQ00001.TMP"); }),
      kAccessDenied);
  EXPECT_EQ(Names(dir), std::set<std::string>{"BTQ00001.TMP"});
}

}  // namespace
}  // namespace btq::testing
