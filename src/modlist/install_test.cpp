/*
 * Runs InstallModule from the typed game directory to its end, on real files in scratch
 * directories, and then compares the list's bytes, the screen or the exit code. Tables whose rows
 * share one course build a terminal, console and Program for each row, so that one row's screen
 * text and findings do not reach the next. A run that stops the program goes through EXPECT_EXIT,
 * which runs it in a child process; the parent then looks at what the child left on the disk.
 * Failures and outside events are planted in files_, the file system that the code under test
 * works through.
 */
#include "modlist/install.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/stop.h"
#include "modlist/modlist_test_setup.h"

namespace btq::testing {
namespace {

class InstallTest : public ModuleListTest {
 protected:
  // What the screen shows for an Install that ends with `message`.
  std::string Dialogue(const std::string& message) const {
    // The path stands here because the terminal echoes it. The empty line behind it is the one
    // InstallModule says once InstallEntry has returned, so text printed in between would break
    // the comparison.
    return "\r\nPath to VORN? -> " + game_dir_.Dir() + "\r\n\r\n" + message + "\r\n";
  }
};

// Compares whole files, so a byte lost, added or changed before the entry shows up as well as a
// misplaced entry.
TEST_F(InstallTest, AddsTheEntryOnALineOfItsOwn) {
  struct Row {
    const char* name;
    std::string list;
    std::string kept;  // what stands before the entry afterwards
  };
  // Longer than the 255 characters an entry may have, to show that this limit is not applied to
  // lines already in the list.
  const std::string long_line = std::string(300, 'x');
  // A CR alone ends a line, so "b\r" gets nothing added, while "b" gets CR LF. In "b\r\r\n\r" the
  // first CR ends b, and the CR LF and the last CR are two empty lines, which go. In the read
  // buffer row, 3 bytes, the x's and their CR LF make kReadBufferSize - 1 bytes, so the next CR is
  // the last byte of the first buffer's worth and its LF the first of the second.
  const Row rows[] = {
      {"ends with CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"zero bytes", "", ""},
      {"ends with a Ctrl-Z", "a\r\nb\r\n\x1a", "a\r\nb\r\n"},
      {"text behind the Ctrl-Z", "a\r\nb\r\n\x1ajunk\r\n", "a\r\nb\r\n"},
      {"last line without line end", "a\r\nb", "a\r\nb\r\n"},
      {"line end cut off by a Ctrl-Z", "a\r\nb\x1a", "a\r\nb\r\n"},
      {"ends with a bare CR", "a\r\nb\r", "a\r\nb\r"},
      {"every line ended by a bare CR", "a\rb\r", "a\rb\r"},
      {"long line kept whole", "a\r\n" + long_line + "\r\n", "a\r\n" + long_line + "\r\n"},
      // The data ends at the first Ctrl-Z, however far from the end it stands: the game reads
      // nothing behind it.
      {"a Ctrl-Z far from the end", "a\r\nb\r\n\x1a" + long_line + "\r\n", "a\r\nb\r\n"},
      {"a Ctrl-Z far from the end, mid-line", "a\r\nb\x1a" + long_line, "a\r\nb\r\n"},
      {"two Ctrl-Zs, the first one ends it", "a\r\nb\r\n\x1a" + long_line + "\x1a", "a\r\nb\r\n"},
      // Empty lines at the very end are no module's lines; kept, they would pair the entry
      // with them.
      {"an empty line at the end", "a\r\nb\r\n\r\n", "a\r\nb\r\n"},
      {"empty lines at the end, one made by a CR alone", "a\r\nb\r\r\n\r", "a\r\nb\r"},
      {"empty lines at the end before a Ctrl-Z", "a\r\nb\r\n\r\n\r\n\x1a\r\n", "a\r\nb\r\n"},
      {"nothing but empty lines", "\r\n\r\n\r", ""},
      {"empty lines at the end of a long line's pair", "a\r\n" + long_line + "\r\n\r\n",
       "a\r\n" + long_line + "\r\n"},
      {"empty lines at the end across the read buffer's end",
       "a\r\n" + std::string(TextFile::kReadBufferSize - 6, 'x') + "\r\n\r\n\r\r\n\r\n",
       "a\r\n" + std::string(TextFile::kReadBufferSize - 6, 'x') + "\r\n"},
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

// The game takes the lines in pairs, a command line and then its title. An entry added where the
// pairs have slipped would have its command line taken for a title, so the list must stay as it is
// until it is mended.
TEST_F(InstallTest, AnEntryTheGameWouldReadOutOfStepIsRefusedWithNothingWritten) {
  struct Row {
    const char* name;
    std::string list;
    std::string why;  // the line, what is amiss there as check says it, and how to mend it
  };
  const std::string again = ", then install again";
  const Row rows[] = {
      {"a command line without its title", "a\r\n",
       "line 1: a command line without a title line after it; put the title line of its entry "
       "after it, or delete it" +
           again},
      {"an empty line between entries", "a\r\nb\r\n\r\nc\r\nd\r\n",
       "line 3: an empty line, which puts the entries after it out of step; delete that line" +
           again},
      {"an empty line first, out of step no more at the end", "\r\nx\r\na\r\nb\r\n",
       "line 1: an empty line, which puts the entries after it out of step; delete that line" +
           again},
      {"a CR CR LF after a title", "a\r\nb\r\r\nc\r\nd\r\n",
       "line 3: an empty line, made by a CR alone at the end of the line before it, which puts "
       "the entries after it out of step; delete that CR" +
           again},
      {"a stray title", "`0T\r\nA.EXE * X\r\n`0A\r\nB.EXE\r\n",
       "line 1: a line that is no command line before one that is: the entries are out of step "
       "from here; delete it, or put the command line of its entry before it" +
           again},
      {"lines ended by a bare LF", "a\nb\n",
       "line 1: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does" +
           again},
      {"a bare LF after lines ended by CR LF", "a\r\nb\r\nc\nd\n",
       "line 3: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does" +
           again},
      {"ends with CR LF after a bare LF", "a\r\nb\n\r\n",
       "line 2: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does" +
           again},
      {"a bare LF right before a Ctrl-Z", "a\r\nb\n\x1a",
       "line 2: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does" +
           again},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(program_dir_.Dir()), {}};
    game_dir_.Write("3rdparty.dat", row.list);
    terminal.Type(game_dir_.Dir() + "\r");
    InstallModule(program);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.list);
    // This outcome prints two lines: the FailureLine with the list's path and the reason kept in
    // entry_out_of_step, then the InstallMessage.
    EXPECT_EQ(Screen(console, terminal),
              Dialogue("btqcfg: " + game_dir_.File("3rdparty.dat") + ": " + row.why + "\r\n" +
                       "Entry would be read out of step, igm NOT installed!"));
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

// CheckEntryProgram comes before AskGameDir in InstallModule, so a run in the wrong directory ends
// before the user is asked for a path.
TEST_F(InstallTest, WithoutTheModulesProgramItStopsBeforeItsQuestion) {
  // The entry would name a program that is not there.
  struct Row {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*lay_out)(const ScratchDir& dir);
    const char* why;
  };
  const Row rows[] = {
      {"no BTQ.EXE", [](const ScratchDir&) {}, "no BTQ.EXE here"},
      {"a directory named BTQ.EXE",
       [](const ScratchDir& dir) { std::filesystem::create_directory(dir.File("BTQ.EXE")); },
       "BTQ.EXE here is not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the fixture or the row before left under this name; remove_all takes a file, a
    // directory or nothing at all.
    std::filesystem::remove_all(program_dir_.File("BTQ.EXE"));
    row.lay_out(program_dir_);
    game_dir_.Write("3rdparty.dat", "a\r\nb\r\n");
    // EXPECT_EXIT matches its pattern against the child's stderr, hence the mirrored screen. The ^
    // ties the message to the very start of the output, so an empty line or the question printed
    // before it would fail the test.
    EXPECT_EXIT(
        {
          terminal_.MirrorScreenToStderr();
          SetStopHandler(&console_);
          TypeGameDir(game_dir_.Dir());
          InstallModule(program_);
        },
        ::testing::ExitedWithCode(kFileNotFound),
        "^btqcfg: " + program_dir_.Dir() + ": " + row.why +
            ", so this is not the module's directory\r\nRuntime error 002 at ");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nb\r\n");
  }
  // Its name in any case, as DOS finds a program.
  std::filesystem::remove_all(program_dir_.File("BTQ.EXE"));
  // The list still holds "a" and "b" from the last row, as neither run above changed it. The entry
  // expected is the same EntryLines() as for a program named in capitals.
  program_dir_.Write("btq.exe", "MZ");
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nb\r\n" + EntryLines());
}

TEST_F(InstallTest, GameDirTypedWithoutSeparatorGivesTheSameEntry) {
  game_dir_.Write("3rdparty.dat", "");
  std::string typed = game_dir_.Dir();
  // Dir() ends in a separator, and this drops it.
  typed.pop_back();
  TypeGameDir(typed);
  InstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), EntryLines());
}

// KeepHeldLines is asked before the place of the entry is judged, so an entry already there ends
// the run as kAlreadyInstalled, whatever state the other lines are in.
TEST_F(InstallTest, SecondInstallReportsTheEntryAndChangesNothing) {
  struct Row {
    const char* name;
    std::string list;
  };
  const Row rows[] = {
      {"in a list read in step", "a\r\n" + EntryLines() + "b\r\n"},
      // Nothing is to be written, so nothing is refused.
      {"in a list out of step", "a\r\n" + EntryLines() + "\r\nb\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(program_dir_.Dir()), {}};
    game_dir_.Write("3rdparty.dat", row.list);
    terminal.Type(game_dir_.Dir() + "\r");
    InstallModule(program);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.list);
    EXPECT_EQ(Screen(console, terminal), Dialogue("Beyond the Quarry is already installed!"));
  }
}

TEST_F(InstallTest, MissingListIsReportedAndNotCreated) {
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  EXPECT_FALSE(game_dir_.Exists("3rdparty.dat"));
  // The exact match also shows that SayWhyListMissing adds no line of its own when the list is
  // simply not there.
  EXPECT_EQ(Screen(), Dialogue("3rdplayer.dat file NOT found, igm NOT installed!"));
}

// The bytes go to the copy, so a failed write or sync can spoil only the copy; the list must come
// out unchanged, with its last line still unended.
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
    // The failure is planted inside the child process, so files_ in the parent stays clean for the
    // next row. The IoError itself is the exit code. The empty pattern accepts whatever is on
    // stderr.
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
  // One change of name and no other: the copy takes the list's name in a single rename, so there
  // is no moment at which the list is missing.
  EXPECT_EQ(files_.name_changes(), std::vector<std::string>{"rename " + copy + " " + list});
  // The order is what counts. The copy is synced before the rename, so that the list's name never
  // leads to data not yet on the disk; the directory is synced after it, so that the new name
  // itself outlasts a power cut.
  std::vector<std::string> steps;
  for (const auto& record : files_.log()) {
    using Operation = FaultyFileSystem::Operation;
    // Truncating is looked for as well as writing, since either would change the list under its
    // own name before the new data is complete.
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
  // Written out in full because ProgramDir was changed above. "last" had no line end and gets CR
  // LF before the entry.
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nlast\r\n" + program_.View.ProgramDir +
                                                "BTQ.EXE * " + game_dir_.Dir() +
                                                "\r\n`0Beyond The Quarry\r\n");
  EXPECT_TRUE(NoCopyIn(game_dir_));
}

TEST_F(InstallTest, AnEntryLongerThan255CharactersIsRefusedWithNothingWritten) {
  // Cut at 255 characters, the entry would name a directory that is not there.
  struct Row {
    const char* name;
    // Counts the separators put into it below, but not the one that closes the directory name.
    std::size_t extra;  // characters beyond the program directory's name that make it longer
    bool refused;
  };
  const std::string base = program_dir_.Dir();
  // The part of the command line that does not vary with the row: 10 characters of program name
  // and " * ", and the game directory.
  const std::size_t fixed = std::string("BTQ.EXE * ").size() + game_dir_.Dir().size();
  // The 1 taken off is the closing "/". With both directory names 20 characters long, fixed is 30
  // and extra is 255 - 30 - 20 - 1 = 204, and the entry is 20 + 204 + 1 + 30 = 255. The sizes are
  // unsigned, so the two names must be short enough to leave a remainder.
  const Row rows[] = {
      {"exactly 255 characters", 255 - fixed - base.size() - 1, false},
      {"256 characters", 256 - fixed - base.size() - 1, true},
      {"far longer", 400, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    // Parts of 200 characters at most, as a file system takes them, each holding the module's
    // program.
    std::string extra(row.extra, 'p');
    // Replaces characters instead of inserting them, so the length worked out above holds. With
    // 400 characters the one separator falls at index 200 and leaves parts of 200 and 199.
    for (std::size_t at = 200; at < extra.size(); at += 201) extra[at] = '/';
    const std::string module_dir = base + extra + "/";
    std::filesystem::create_directories(module_dir);
    std::ofstream(module_dir + "BTQ.EXE") << "MZ";
    Program program{console, files_, OnTheHost(module_dir), {}};
    game_dir_.Write("3rdparty.dat", "a\r\nb\r\n");
    terminal.Type(game_dir_.Dir() + "\r");
    InstallModule(program);
    const std::string entry = program.View.ProgramDir + "BTQ.EXE * " + game_dir_.Dir();
    // Checks the row's own arithmetic: were the directory spelled at another length in the View,
    // the row would no longer test the limit it names.
    EXPECT_EQ(entry.size() > 255, row.refused) << entry.size();
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"),
              row.refused ? "a\r\nb\r\n" : "a\r\nb\r\n" + entry + "\r\n`0Beyond The Quarry\r\n");
    EXPECT_EQ(Screen(console, terminal),
              Dialogue(row.refused ? "Entry longer than 255 characters, igm NOT installed!"
                                   : "Beyond the quarry is now installed!"));
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(InstallTest, ALineAppendedByAnotherProgramMeanwhileIsKept) {
  // The other program writes after Install has looked at the list's end, just before the entry
  // goes out: the entry goes after its lines, not over them.
  game_dir_.Write("3rdparty.dat", "a\r\nb\r\n");
  const std::string list = game_dir_.File("3rdparty.dat");
  // The list has been scanned by the time of the first write. The ofstream goes past files_ and
  // asks for no lock, and flock holds off only those who ask, so the append succeeds while Install
  // holds the list.
  files_.DoBefore(FaultyFileSystem::Operation::kWrite, 1, [&list] {
    std::ofstream(list, std::ios::binary | std::ios::app) << "OTHER.EXE\r\n`0Other\r\n";
  });
  TypeGameDir(game_dir_.Dir());
  InstallModule(program_);
  // The other program adds a whole pair, so the entry behind it is still in step.
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nb\r\nOTHER.EXE\r\n`0Other\r\n" + EntryLines());
}

TEST_F(InstallTest, AListLockedByAnotherRunIsRefusedAndLeftAlone) {
  game_dir_.Write("3rdparty.dat", "a\r\n");
  // A lock by flock belongs to the open file, not to the process, so this descriptor stands in for
  // another run. Read access is enough to take it.
  const int other_run = open(game_dir_.File("3rdparty.dat").c_str(), O_RDONLY);
  ASSERT_GE(other_run, 0);
  // LOCK_NB makes a lock that cannot be had fail the test instead of hanging it.
  ASSERT_EQ(flock(other_run, LOCK_EX | LOCK_NB), 0);
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(InstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
  // Closing gives up the lock, so it has to wait until the refused run is over.
  close(other_run);
}

TEST_F(InstallTest, FailedInstallKeepsTheCtrlZTail) {
  // The copy holds the list only up to its Ctrl-Z; a failure must leave the list with its tail,
  // as the bytes behind the Ctrl-Z belong to the game's file.
  const std::string list =
      "a\r\nb\r\n\x1a"
      "old data\r\n";
  struct Row {
    const char* name;
    FaultyFileSystem::Operation operation;
    int n;  // which operation of that kind fails
  };
  const Row rows[] = {
      // The first is the look for the entry and for where it goes.
      {"seek to the list's start for the copy", FaultyFileSystem::Operation::kSeek, 2},
      {"write of the copy", FaultyFileSystem::Operation::kWrite, 1},
      {"sync of the copy", FaultyFileSystem::Operation::kSync, 1},
      {"rename of the copy", FaultyFileSystem::Operation::kRename, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", list);
    // Each row fails with ENOSPC, the seek included, and each must end in kDiskWriteError: the
    // errno settles the exit code, not the kind of operation.
    EXPECT_EXIT(
        {
          files_.FailAtWithErrno(row.n, ENOSPC, {row.operation});
          TypeGameDir(game_dir_.Dir());
          InstallModule(program_);
        },
        ::testing::ExitedWithCode(kDiskWriteError), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
    // The child has exited by now, so the copy must have been removed on the way to the stop, not
    // by a later run.
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

// A list that could not be read must not pass for an empty one, which would be in step and would
// take the entry. IoCheck on the scan stops the program before any such judgement.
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

// A rename needs write permission on the directory, not on the file it replaces, so the list's
// mode alone would not prevent the change; the refusal has to be made before it.
TEST_F(InstallTest, ReadOnlyListIsRefused) {
  game_dir_.Write("3rdparty.dat", "a\r\nb\r\n");
  chmod(game_dir_.File("3rdparty.dat").c_str(), 0444);
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(InstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace btq::testing
