/*
 * Drives the uninstall dialogue from the typed game directory to the final message, with real
 * files in scratch directories, then compares the list's bytes, what else lies in the directories
 * and the screen. A test writes 3rdparty.dat and queues the typed answer first, because
 * UninstallModule reads that answer and finishes its work in one call. Faults and hooks go on the
 * faulty file system before the call too, and its log shows the order of operations afterwards.
 * Runs that must stop the program sit inside EXPECT_EXIT, which executes them in a child process:
 * their changes on disk remain for the checks that follow, their changes in memory do not.
 */
#include "modlist/uninstall.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modlist/modlist_test_setup.h"

namespace btq::testing {
namespace {

class UninstallTest : public ModuleListTest {
 protected:
  // The first CR LF ends the typed line and the second is the empty line that UninstallModule says
  // before the outcome. Comparing the whole screen this way also catches an extra line or a second
  // question.
  std::string Dialogue(const std::string& message) const {
    return "Path to VORN -> " + game_dir_.Dir() + "\r\n\r\n" + message + "\r\n";
  }
  std::string ListName() const { return game_dir_.File("3rdparty.dat"); }
  // The copy lies beside the list, where only those who may replace the list can touch it.
  std::string CopyName() const { return MadeCopy(); }
};

TEST_F(UninstallTest, DropsEveryEntryAndCopiesTheOtherLinesWhole) {
  // The entry is two lines, the command and the title; the command alone, with its CR LF, serves
  // the rows where the title is absent or replaced. The 300 characters exceed the 255 that are
  // compared with the entry, so that line must survive beyond the part that was peeked at.
  const std::string entry = EntryLines();
  const std::string command = EntryCommandLine();
  const std::string long_line(300, 'x');
  struct Row {
    const char* name;
    std::string list;
    std::string left;
  };
  // In "twice", a is copied, two lines are skipped, b is copied, two more are skipped and c is
  // copied, which leaves a, b and c. Where the command is the last line, the loop ends right after
  // skipping it, before it would peek at a title. The literal after the Ctrl-Z is split because
  // "\x1ac" would be read as one longer hex escape, swallowing the c.
  const Row rows[] = {
      {"only the entry", entry, ""},
      {"among others", "a\r\n" + entry + "b\r\n", "a\r\nb\r\n"},
      {"command as the last line", "a\r\n" + command, "a\r\n"},
      {"command as the last line, no line end", "a\r\n" + command.substr(0, command.size() - 2),
       "a\r\n"},
      {"twice", "a\r\n" + entry + "b\r\n" + entry + "c\r\n", "a\r\nb\r\nc\r\n"},
      {"line after the command dropped whatever it holds", command + "other\r\nb\r\n", "b\r\n"},
      {"300-character line kept whole", long_line + "\r\n" + entry, long_line + "\r\n"},
      {"last line gets a line end", entry + "a", "a\r\n"},
      {"bare CR ends become CR LF", "a\r" + entry + "b\r", "a\r\nb\r\n"},
      {"bare LF stays inside its line", "a\nb\r\n" + entry, "a\nb\r\n"},
      {"empty lines kept", "\r\n" + entry + "\r\n", "\r\n\r\n"},
      {"nothing from a Ctrl-Z on",
       "a\r\n" + entry +
           "b\r\n\x1a"
           "c\r\n",
       "a\r\nb\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A terminal and console of the row's own keep the screen text of earlier rows out of the
    // comparison below.
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(program_dir_.Dir()), {}};
    game_dir_.Write("3rdparty.dat", row.list);
    terminal.Type(game_dir_.Dir() + "\r");
    UninstallModule(program);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.left);
    EXPECT_TRUE(NoCopyIn(game_dir_));
    EXPECT_EQ(Screen(console, terminal), Dialogue("Beyond the Quarry has been removed!"));
  }
}

// UninstallModule calls CheckEntryProgram, which looks only at names, and not
// CheckModuleDirectory, which demands a regular BTQ.EXE. Adding that second check to the uninstall
// would leave such an entry with no way out.
TEST_F(UninstallTest, AStaleEntryIsRemovedWithoutTheModulesProgram) {
  // The module's directory was emptied, or the program moved away: its entry still goes.
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  game_dir_.Write("3rdparty.dat", "a\r\nb\r\n" + EntryLines());
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\nb\r\n");
  EXPECT_EQ(Screen(), Dialogue("Beyond the Quarry has been removed!"));
}

TEST_F(UninstallTest, RenamesTheSyncedCopyOverTheListWithoutErasingIt) {
  game_dir_.Write("3rdparty.dat", "a\r\n" + EntryLines());
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  // The whole record is compared, so any further name change recorded before or after the rename
  // fails the test as well.
  EXPECT_EQ(files_.name_changes(),
            std::vector<std::string>{"rename " + CopyName() + " " + ListName()});
}

TEST_F(UninstallTest, ProgramDirEqualToGameDirIsAPlainRename) {
  // Only the spelling used in the entry changes. The entry is matched against the view when the
  // list is copied, so the line below has to name this directory twice: once before BTQ.EXE and
  // once as the game's.
  program_.View.ProgramDir = game_dir_.Dir();
  const std::string entry = game_dir_.Dir() + "BTQ.EXE * " + game_dir_.Dir() + "\r\n";
  game_dir_.Write("3rdparty.dat", "a\r\n" + entry + "`0Beyond The Quarry\r\n");
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
  EXPECT_TRUE(NoCopyIn(game_dir_));
}

TEST_F(UninstallTest, TheCopyIsMadeBesideTheListAndNothingInTheProgramDirectory) {
  const std::string list = "a\n\r\n" + EntryLines() + std::string(400, 'z') + "\r\n\r\nb\r\n";
  game_dir_.Write("3rdparty.dat", list);
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\n\r\n" + std::string(400, 'z') + "\r\n\r\nb\r\n");
  // A search from position 0 backwards can match only at the start, so 0 means that the path
  // begins with the module's directory. The check covers reads as well as writes, as far as the
  // log records them.
  for (const auto& record : files_.log()) {
    EXPECT_NE(record.path.rfind(program_dir_.Dir(), 0), 0u)
        << FaultyFileSystem::NameOf(record.operation) << " " << record.path;
  }
  // The contents are compared along with the names, so a rewritten program file would show up, not
  // just an added one.
  EXPECT_EQ(ScratchDir::ListDirectory(program_dir_.Dir()),
            (ScratchDir::Listing{{"BTQ.EXE", "MZ"}}));
  EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
  EXPECT_EQ(Screen(), Dialogue("Beyond the Quarry has been removed!"));
}

TEST_F(UninstallTest, NewListKeepsTheOldOnesPermissionsAndOwner) {
  game_dir_.Write("3rdparty.dat", EntryLines() + "a\r\n");
  ASSERT_EQ(chmod(ListName().c_str(), 0640), 0);
  // Giving a file to another owner takes root, so an ordinary user's run checks the permissions
  // alone.
  const bool may_chown = geteuid() == 0;
  if (may_chown) {
    ASSERT_EQ(chown(ListName().c_str(), 65534, 65534), 0);
  }
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  struct stat after;
  ASSERT_EQ(stat(ListName().c_str(), &after), 0);
  // The mask drops the file type from the mode and keeps the permission bits with setuid, setgid
  // and sticky.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  if (may_chown) {
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
  }
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
}

TEST_F(UninstallTest, ALinkNamedLikeACopyIsNeitherFollowedNorRemoved) {
  // A link of the copies' pattern, or of the name other installers use, is nobody's leftover.
  game_dir_.Write("3rdparty.dat", "a\r\n" + EntryLines());
  program_dir_.Write("victim", "precious\r\n");
  // Writing through either link would change the victim, so its contents show that neither was
  // followed. The later is_symlink calls look at the link itself rather than its target, and so
  // show that neither was removed or replaced by a file.
  for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
    ASSERT_EQ(symlink(program_dir_.File("victim").c_str(), game_dir_.File(name).c_str()), 0);
  }
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  EXPECT_EQ(program_dir_.Read("victim"), "precious\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(game_dir_.File("BTQ00000.TMP")));
  EXPECT_TRUE(std::filesystem::is_symlink(game_dir_.File("3rdparty.tmp")));
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "a\r\n");
}

TEST_F(UninstallTest, ReadOnlyListIsRefusedBeforeAnythingIsWritten) {
  const std::string list = "a\r\n" + EntryLines();
  game_dir_.Write("3rdparty.dat", list);
  ASSERT_EQ(chmod(ListName().c_str(), 0444), 0);
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(UninstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
  EXPECT_TRUE(NoCopyIn(game_dir_));
}

TEST_F(UninstallTest, FailureBeforeTheRenameLeavesTheListUntouched) {
  struct Row {
    const char* name;
    void (*fault)(FaultyFileSystem&);
    IoError error;
  };
  // The rows follow the order of the work: writing the copy, syncing it, renaming it. Even at the
  // last step the old list must still be whole, as nothing before the rename touches it.
  const Row rows[] = {
      {"full disk", [](FaultyFileSystem& f) { f.FailWritesFrom(1, kDiskWriteError); },
       kDiskWriteError},
      {"sync", [](FaultyFileSystem& f) { f.FailSyncs(kWriteFault); }, kWriteFault},
      {"rename", [](FaultyFileSystem& f) { f.FailNextRename(kAccessDenied); }, kAccessDenied},
      // A list on a bind mount of its own cannot be renamed over.
      {"rename across devices", [](FaultyFileSystem& f) { f.FailNextRename(kNotSameDevice); },
       kNotSameDevice},
  };
  const std::string list = std::string(500, 'a') + "\r\n" + EntryLines() + "b\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", list);
    // The fault is set inside the child process, so files_ in this process stays without it and
    // the next row meets its own fault only.
    EXPECT_EXIT(
        {
          row.fault(files_);
          TypeGameDir(game_dir_.Dir());
          UninstallModule(program_);
        },
        ::testing::ExitedWithCode(row.error), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(UninstallTest, FailedCopyBesideTheListLeavesNothingInTheGameDirectory) {
  using Operation = FaultyFileSystem::Operation;
  struct Row {
    const char* name;
    Operation operation;
  };
  const Row rows[] = {
      {"its permissions", Operation::kCopyAttributes},
      {"writing it", Operation::kWrite},
      {"its sync", Operation::kSync},
      {"its rename over the list", Operation::kRename},
  };
  const std::string list = "a\r\n" + EntryLines() + "b\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", list);
    // The same ENOSPC is injected whatever the operation, so the exit code must be the disk write
    // error even where copying permissions or renaming fails.
    EXPECT_EXIT(
        {
          files_.FailAtWithErrno(1, ENOSPC, {row.operation});
          TypeGameDir(game_dir_.Dir());
          UninstallModule(program_);
        },
        ::testing::ExitedWithCode(kDiskWriteError), "");
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list);
    EXPECT_TRUE(NoCopyIn(game_dir_));
  }
}

TEST_F(UninstallTest, AListChangedWhileItWasCopiedIsCopiedAgain) {
  using Operation = FaultyFileSystem::Operation;
  const std::string others = "a\r\n" + std::string(300, 'b') + "\r\n";
  struct Row {
    const char* name;
    // What another program does to the list once the copy is written, before it is synced.
    void (*meddle)(const std::string& list, const std::string& entry);
    std::string left;  // the list afterwards, without the entry
  };
  // The hook runs once, before the first sync, so the first copy is already out of date and the
  // second attempt finds a list that holds still. With the appended line, the second copy holds
  // the other lines and LATE.EXE; with the replaced list, nothing of the old one may come back.
  const Row rows[] = {
      {"a line appended",
       [](const std::string& list, const std::string&) {
         std::ofstream(list, std::ios::binary | std::ios::app) << "LATE.EXE\r\n";
       },
       others + "LATE.EXE\r\n"},
      {"a new list renamed over it",
       [](const std::string& list, const std::string& entry) {
         // The unnamed stream is destroyed at the end of this statement, which flushes and closes
         // the file before it is renamed.
         std::ofstream(list + ".other", std::ios::binary) << "NEW.EXE\r\n" + entry;
         ASSERT_EQ(std::rename((list + ".other").c_str(), list.c_str()), 0);
       },
       "NEW.EXE\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    // A file system of the row's own starts its count of syncs afresh, so that sync 1 below is
    // this row's first.
    FaultyFileSystem files;
    Program program{console, files, OnTheHost(program_dir_.Dir()), {}};
    game_dir_.Write("3rdparty.dat", others + EntryLines());
    const std::string list = ListName();
    const std::string entry = EntryLines();
    files.DoBefore(Operation::kSync, 1, [&] { row.meddle(list, entry); });
    terminal.Type(game_dir_.Dir() + "\r");
    UninstallModule(program);
    EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.left);
    EXPECT_TRUE(NoCopyIn(game_dir_));
    EXPECT_EQ(Screen(console, terminal), Dialogue("Beyond the Quarry has been removed!"));
  }
}

TEST_F(UninstallTest, AListThatKeepsChangingIsLeftAsItIsWithError5) {
  using Operation = FaultyFileSystem::Operation;
  const std::string list = "a\r\n" + EntryLines();
  game_dir_.Write("3rdparty.dat", list);
  const std::string name = ListName();
  // Three attempts each find the list changed. A fourth would meet no hook and succeed, so the
  // exit with access denied shows that the program gives up after the third, and LINE3 in the list
  // shows that it got that far.
  for (int sync = 1; sync <= 3; ++sync) {
    files_.DoBefore(Operation::kSync, sync, [&name, sync] {
      std::ofstream(name, std::ios::binary | std::ios::app) << "LINE" << sync << "\r\n";
    });
  }
  TypeGameDir(game_dir_.Dir());
  EXPECT_EXIT(UninstallModule(program_), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), list + "LINE1\r\nLINE2\r\nLINE3\r\n");
}

TEST_F(UninstallTest, TheCopyStaysOpenAndLockedUntilItHasReplacedTheList) {
  // Closed before the rename, the finished copy could be locked and emptied by another run
  // before it lands.
  game_dir_.Write("3rdparty.dat", "a\r\n" + EntryLines());
  TypeGameDir(game_dir_.Dir());
  UninstallModule(program_);
  std::vector<std::string> steps;
  for (const auto& record : files_.log()) {
    using Operation = FaultyFileSystem::Operation;
    // The finished copy takes over the list's name, so records under both names are gathered.
    const bool on_copy = record.path == CopyName() || record.path == ListName();
    if (record.operation == Operation::kRename) steps.push_back("rename");
    if (on_copy && (record.operation == Operation::kLock || record.operation == Operation::kClose ||
                    record.operation == Operation::kSync)) {
      steps.push_back(FaultyFileSystem::NameOf(record.operation));
    }
  }
  // The list's lock, its probe's close, the copy's lock, its sync, the rename, and the closes.
  const auto rename = std::find(steps.begin(), steps.end(), "rename");
  // Without a rename the counts below would say nothing about order, so the test ends here.
  ASSERT_NE(rename, steps.end());
  EXPECT_EQ(std::count(steps.begin(), rename, "lock"), 2) << ::testing::PrintToString(steps);
  // These are the closes of the copy and of the old list. Had the copy been closed before the
  // rename, only one would be left to count.
  EXPECT_EQ(std::count(rename, steps.end(), "close"), 2) << ::testing::PrintToString(steps);
}

TEST_F(UninstallTest, MissingListOrEntryIsReportedAndNothingChanges) {
  struct Row {
    const char* name;
    bool list_exists;
    std::string list;
    std::string message;
  };
  // The directories in the entry are put in capitals too. The cast matters because toupper is
  // undefined for a negative char.
  std::string other_case = EntryLines();
  for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The row without a list must stay first, since the lists that later rows write are not removed
  // between rows.
  const Row rows[] = {
      {"no list", false, "", "3rdparty.dat file NOT found in that path, function aborted!"},
      {"no entry", true, "a\r\nb\r\n", "Beyond the quarry was not installed!"},
      {"entry in another case", true, other_case, "Beyond the quarry was not installed!"},
      {"entry behind a Ctrl-Z", true, "a\r\n\x1a" + EntryLines(),
       "Beyond the quarry was not installed!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost(program_dir_.Dir()), {}};
    if (row.list_exists) game_dir_.Write("3rdparty.dat", row.list);
    terminal.Type(game_dir_.Dir() + "\r");
    UninstallModule(program);
    EXPECT_EQ(game_dir_.Exists("3rdparty.dat"), row.list_exists);
    if (row.list_exists) {
      // This covers the bytes after the Ctrl-Z as well: a copy would drop them, but with no entry
      // found before it the list is not replaced.
      EXPECT_EQ(game_dir_.Read("3rdparty.dat"), row.list);
    }
    EXPECT_TRUE(NoCopyIn(game_dir_));
    EXPECT_EQ(Screen(console, terminal), Dialogue(row.message));
  }
}

}  // namespace
}  // namespace btq::testing
