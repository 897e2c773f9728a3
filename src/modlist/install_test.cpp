#include "modlist/install.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "modlist/modlist_test_setup.h"

namespace btq::testing {
namespace {

class InstallTest : public ModuleListTest {
 protected:
  // What the screen shows for an Install that ends with `message`.
  std::string Dialogue(const std::string& message) const {
    return "\r\nPath to VORN? -> " + game_dir_.Dir() + "\r\n\r\n" + message + "\r\n";
  }
};

TEST_F(InstallTest, AddsTheEntryOnALineOfItsOwn) {
  struct Row {
    const char* name;
    std::string list;
    std::string kept;  // what stands before the entry afterwards
  };
  const std::string long_line = std::string(300, 'x');
  const Row rows[] = {
      {"ends with CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"zero bytes", "", ""},
      {"ends with a Ctrl-Z", "a\r\n\x1a", "a\r\n"},
      {"text behind the Ctrl-Z", "a\r\n\x1ajunk\r\n", "a\r\n"},
      {"last line without line end", "a\r\nb", "a\r\nb\r\n"},
      {"line end cut off by a Ctrl-Z", "a\r\nb\x1a", "a\r\nb\r\n"},
      {"ends with a bare CR", "a\r", "a\r"},
      // A bare LF ends no line: the entry would join the last one.
      {"ends with a bare LF", "a\n", "a\n\r\n"},
      {"ends with CR LF after a bare LF", "a\n\r\n", "a\n\r\n"},
      {"a Ctrl-Z right after a bare LF", "a\n\x1a", "a\n\r\n"},
      {"long line kept whole", long_line + "\r\n", long_line + "\r\n"},
      // The data ends at the first Ctrl-Z, however far from the end it stands: the game reads
      // nothing behind it.
      {"a Ctrl-Z far from the end", "a\r\n\x1a" + long_line + "\r\n", "a\r\n"},
      {"a Ctrl-Z far from the end, mid-line", "a\r\nb\x1a" + long_line, "a\r\nb\r\n"},
      {"two Ctrl-Zs, the first one ends it", "a\r\n\x1a" + long_line + "\x1a", "a\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(program_dir_.Dir()), {}};
    game_dir_.Write("3rdparty.dat", row.list);
    terminal.Type(game_dir_.Dir() + "\r");
    InstallModule(program);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.kept + EntryLines());
    EXPECT_EQ(Screen(console, terminal), Dialogue("Beyond the quarry is now installed!"));
  }
}

TEST_F(InstallTest, GameDirTypedWithoutSeparatorGivesTheSameEntry) {
  game_dir_.Write("3rdparty.dat", "");
  std::string typed = game_dir_.Dir();
  typed.pop_back();
  TypeGameDir(typed);
  InstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), EntryLines());
}

TEST_F(InstallTest, SecondInstallReportsTheEntryAndChangesNothing) {
  const std::string list = "a\r\n" + EntryLines() + "b\r\n";
  game_dir_.Write("3rdparty.dat", list);
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
  EXPECT_EQ(Screen(), Dialogue("Beyond the Quarry is already installed!"));
}

TEST_F(InstallTest, MissingListIsReportedAndNotCreated) {
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  EXPECT_FALSE(game_dir_.Exists("3rdparty.dat"));
  EXPECT_EQ(Screen(), Dialogue("3rdplayer.dat file NOT found, igm NOT installed!"));
}

TEST_F(InstallTest, FailedWriteLeavesTheListAsItWasAndStops) {
  struct Row {
    const char* name;
    int failing_write;  // 0: the sync fails instead
    IoError error;
  };
  // The entry goes out in one write, which a failure leaves half stored.
  const std::string list = std::string(60, 'a') + "\r\nb";
  const Row rows[] = {
      {"the write", 1, kDiskWriteError},
      {"sync", 0, kWriteFault},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", list);
    // A program directory long enough for a long entry.
    program_.View.ProgramDir = program_dir_.Dir() + std::string(150, 'p') + "/";
    EXPECT_EXIT(
        {
          if (row.failing_write > 0) {
            files_.FailWritesFrom(row.failing_write, row.error);
          } else {
            files_.FailSyncs(row.error);
          }
          TypeGameDir(game_dir_.Dir());
          InstallModule(program_);
        },
        ::testing::ExitedWithCode(row.error), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
  }
}

TEST_F(InstallTest, TheListIsReplacedByASyncedCopyNeverWrittenInPlace) {
  // Written in place, an entry that a power cut keeps in part would stay a torn line for good.
  game_dir_.Write("3rdparty.dat", "a\r\nlast");
  const std::string list = game_dir_.File("3rdparty.dat");
  program_.View.ProgramDir = program_dir_.Dir() + std::string(150, 'p') + "/";
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  const std::string copy = MadeCopy();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(files_.name_changes(), std::vector<std::string>{"rename " + copy + " " + list});
  std::vector<std::string> steps;
  for (const auto& record : files_.log()) {
    using Operation = FaultyFileSystem::Operation;
    EXPECT_FALSE(record.path == list && (record.operation == Operation::kWrite ||
                                         record.operation == Operation::kTruncate))
        << "the list was written in place";
    if (record.operation == Operation::kSync && record.path == copy) steps.push_back("sync");
    if (record.operation == Operation::kRename) steps.push_back("rename");
    if (record.operation == Operation::kSyncDirectory && record.path == game_dir_.Dir()) {
      steps.push_back("sync directory");
    }
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"sync", "rename", "sync directory"}));
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nlast\r\n" + program_.View.ProgramDir +
                                                "BTQ.EXE * " + game_dir_.Dir() +
                                                "\r\n`0Beyond The Quarry\r\n");
  EXPECT_TRUE(NoCopyIn(game_dir_));
}

TEST_F(InstallTest, AnEntryLongerThan255CharactersIsRefusedWithNothingWritten) {
  // Cut at 255 characters, the entry would name a directory that is not there.
  struct Row {
    const char* name;
    std::size_t extra;  // characters beyond the program directory's name that make it longer
    bool refused;
  };
  const std::string base = program_dir_.Dir();
  const std::size_t fixed = std::string("BTQ.EXE * ").size() + game_dir_.Dir().size();
  const Row rows[] = {
      {"exactly 255 characters", 255 - fixed - base.size() - 1, false},
      {"256 characters", 256 - fixed - base.size() - 1, true},
      {"far longer", 400, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(base + std::string(row.extra, 'p') + "/"), {}};
    game_dir_.Write("3rdparty.dat", "a\r\n");
    terminal.Type(game_dir_.Dir() + "\r");
    InstallModule(program);
    const std::string entry = program.View.ProgramDir + "BTQ.EXE * " + game_dir_.Dir();
    EXPECT_EQ(entry.size() > 255, row.refused) << entry.size();
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"),
              row.refused ? "a\r\n" : "a\r\n" + entry + "\r\n`0Beyond The Quarry\r\n");
    EXPECT_EQ(Screen(console, terminal),
              Dialogue(row.refused ? "Entry longer than 255 characters, igm NOT installed!"
                                   : "Beyond the quarry is now installed!"));
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(InstallTest, ALineAppendedByAnotherProgramMeanwhileIsKept) {
  // The other program writes after Install has looked at the list's end, just before the entry
  // goes out: the entry goes after its line, not over it.
  game_dir_.Write("3rdparty.dat", "a\r\n");
  const std::string list = game_dir_.File("3rdparty.dat");
  files_.DoBefore(FaultyFileSystem::Operation::kWrite, 1, [&list] {
    std::ofstream(list, std::ios::binary | std::ios::app) << "OTHER.EXE\r\n";
  });
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nOTHER.EXE\r\n" + EntryLines());
}

TEST_F(InstallTest, AListLockedByAnotherRunIsRefusedAndLeftAlone) {
  game_dir_.Write("3rdparty.dat", "a\r\n");
  const int other_run = open(game_dir_.File("3rdparty.dat").c_str(), O_RDONLY);
  ASSERT_GE(other_run, 0);
  ASSERT_EQ(flock(other_run, LOCK_EX | LOCK_NB), 0);
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(InstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
  close(other_run);
}

TEST_F(InstallTest, FailedInstallKeepsTheCtrlZTail) {
  // The copy holds the list only up to its Ctrl-Z; a failure must leave the list with its tail,
  // as the bytes behind the Ctrl-Z belong to the game's file.
  const std::string list =
      "a\r\n\x1a"
      "old data\r\n";
  struct Row {
    const char* name;
    FaultyFileSystem::Operation operation;
    int n;  // which operation of that kind fails
  };
  const Row rows[] = {
      {"seek to the list's start for the copy", FaultyFileSystem::Operation::kSeek, 2},
      {"write of the copy", FaultyFileSystem::Operation::kWrite, 1},
      {"sync of the copy", FaultyFileSystem::Operation::kSync, 1},
      {"rename of the copy", FaultyFileSystem::Operation::kRename, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", list);
    EXPECT_EXIT(
        {
          files_.FailAtWithErrno(row.n, ENOSPC, {row.operation});
          TypeGameDir(game_dir_.Dir());
          InstallModule(program_);
        },
        ::testing::ExitedWithCode(kDiskWriteError), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(InstallTest, UnreadableListStopsInsteadOfJoiningTheLastLine) {
  struct Row {
    const char* name;
    std::string list;
  };
  const Row rows[] = {
      // The entry would have been joined onto "last".
      {"last line without its end", "a\r\nlast"},
      // The entry would have been written behind the Ctrl-Z, where the game never reads.
      {"list ending in a Ctrl-Z", "a\r\n\x1a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    // The first seek is the one to the list's start for the look for the entry.
    EXPECT_EXIT(
        {
          files_.FailAtWithErrno(1, EIO, {FaultyFileSystem::Operation::kSeek});
          TypeGameDir(game_dir_.Dir());
          InstallModule(program_);
        },
        ::testing::ExitedWithCode(kGeneralFailure), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.list);
  }
}

TEST_F(InstallTest, ReadOnlyListIsRefused) {
  game_dir_.Write("3rdparty.dat", "a\r\n");
  chmod(game_dir_.File("3rdparty.dat").c_str(), 0444);
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(InstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
}

}  // namespace
}  // namespace btq::testing
