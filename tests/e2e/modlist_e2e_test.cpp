#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"

namespace btq::testing {
namespace {

// The two entry lines that a program run from `program_dir` writes for `game_dir` as typed.
std::string EntryLines(const std::filesystem::path& program_dir, const std::string& game_dir) {
  return RealDir(program_dir) + "BTQ.EXE * " + game_dir + "\r\n" + kTitleLine;
}

// What the screen shows from the menu choice to the pause, for a command that ends normally.
std::string InstallDialogue(const std::string& typed, const std::string& message) {
  return std::string(kMenuPrompt) + "\r\n\r\n" + kInstallPrompt + typed + "\r\n\r\n" + message +
         "\r\n\r\n" + kPause;
}
std::string UninstallDialogue(const std::string& typed, const std::string& message) {
  return std::string(kMenuPrompt) + "\r\n" + kUninstallPrompt + typed + "\r\n\r\n" + message +
         "\r\n\r\n" + kPause;
}

std::string WithoutSeparator(std::string dir) {
  dir.pop_back();
  return dir;
}

class ModuleListE2eTest : public ::testing::Test {
 protected:
  // The program directory holds the module's program, as the menu's Install wants.
  ModuleListE2eTest() { program_dir_.Write("BTQ.EXE", "MZ"); }
  // Whether the program directory holds nothing but the module's program.
  bool ProgramDirUntouched() const {
    return ScratchDir::ListDirectory(program_dir_.Dir()) == ScratchDir::Listing{{"BTQ.EXE", "MZ"}};
  }

  PtySession::Options InProgramDir() const { return {.directory = program_dir_.path().string()}; }

  Outcome Install(const std::string& typed) {
    return RunCommand('1', kInstallPrompt, typed, InProgramDir());
  }
  Outcome Uninstall(const std::string& typed) {
    return RunCommand('2', kUninstallPrompt, typed, InProgramDir());
  }

  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string Entry() const { return EntryLines(program_dir_.path(), GameDir()); }
  std::string List() const { return game_dir_.Read("3rdparty.dat"); }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
};

TEST_F(ModuleListE2eTest, InstallAppendsTheEntryAfterTheLastLine) {
  struct Row {
    const char* name;
    std::string list;
    bool typed_with_separator;
    std::string kept;  // what stands before the entry afterwards
  };
  const Row rows[] = {
      {"list ending in CR LF", "SOME.EXE\r\n`0Some Module\r\n", true,
       "SOME.EXE\r\n`0Some Module\r\n"},
      {"zero-byte list", "", true, ""},
      {"list ending in a Ctrl-Z", "SOME.EXE\r\n`0Some Module\r\n\x1a", true,
       "SOME.EXE\r\n`0Some Module\r\n"},
      {"last line without a line end", "SOME.EXE\r\n`0Some Module", true,
       "SOME.EXE\r\n`0Some Module\r\n"},
      {"game directory typed without the final separator", "SOME.EXE\r\n`0Some Module\r\n", false,
       "SOME.EXE\r\n`0Some Module\r\n"},
      {"empty lines at the end", "SOME.EXE\r\n`0Some Module\r\n\r\n\r\n", true,
       "SOME.EXE\r\n`0Some Module\r\n"},
      {"every line ended by a bare CR", "SOME.EXE\r`0Some Module\r", true,
       "SOME.EXE\r`0Some Module\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    const std::string typed = row.typed_with_separator ? GameDir() : WithoutSeparator(GameDir());
    const Outcome outcome = Install(typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(InstallDialogue(typed, kInstalled)), std::string::npos)
        << outcome.text;
    EXPECT_EQ(List(), row.kept + Entry());
  }
}

TEST_F(ModuleListE2eTest, InstallRefusesAListTheGameWouldReadOutOfStepAndSaysWhy) {
  struct Row {
    const char* name;
    std::string list;
    std::string why;  // the line, check's words for it and how to mend it
  };
  const Row rows[] = {
      {"lines ended by a bare LF", "SOME.EXE\n`0Some Module\n",
       "line 1: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does"},
      {"last line ending in a bare LF", "SOME.EXE\r\nB\n",
       "line 2: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does"},
      {"an empty line between entries", "SOME.EXE\r\n`0Some Module\r\n\r\nMORE.EXE\r\n`0More\r\n",
       "line 3: an empty line, which puts the entries after it out of step; delete that line"},
      {"a command line without its title", "SOME.EXE\r\n",
       "line 1: a command line without a title line after it; put the title line of its entry "
       "after it, or delete it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    const Outcome outcome = Install(GameDir());
    EXPECT_EQ(outcome.status, 0);
    const std::string reason =
        "btqcfg: " + GameDir() + "3rdparty.dat: " + row.why + ", then install again\r\n";
    EXPECT_NE(
        outcome.text.find(std::string(kInstallPrompt) + GameDir() + "\r\n\r\n" + reason +
                          "Entry would be read out of step, igm NOT installed!\r\n\r\n" + kPause),
        std::string::npos)
        << outcome.text;
    EXPECT_EQ(List(), row.list);
    EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
  }
}

TEST_F(ModuleListE2eTest, WithoutTheModulesProgramInstallStopsBeforeItsQuestionAndUninstallGoesOn) {
  // Installed from here once; the program has gone since.
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n" + Entry());
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  PtySession session(ProgramPath(), InProgramDir());
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  EXPECT_EQ(session.WaitForExit(), 2);
  EXPECT_EQ(session.text().find(kInstallPrompt), std::string::npos) << session.text();
  EXPECT_NE(session.text().find("Pick one -> \r\nbtqcfg: " + RealDir(program_dir_.path()) +
                                ": no BTQ.EXE here, so this is not the module's directory\r\n"
                                "Runtime error 002 at "),
            std::string::npos)
      << session.text();
  EXPECT_TRUE(EndsWithRuntimeError(session.text(), 2)) << session.text();
  EXPECT_EQ(List(), "SOME.EXE\r\n`0Some Module\r\n" + Entry());
  // The stale entry can still be removed.
  const Outcome removed = Uninstall(GameDir());
  EXPECT_EQ(removed.status, 0);
  EXPECT_NE(removed.text.find(UninstallDialogue(GameDir(), kRemoved)), std::string::npos)
      << removed.text;
  EXPECT_EQ(List(), "SOME.EXE\r\n`0Some Module\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
}

TEST_F(ModuleListE2eTest, InstallingTwiceReportsTheEntryAndLeavesTheBytes) {
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  ASSERT_EQ(Install(GameDir()).status, 0);
  const std::string installed = List();
  ASSERT_EQ(installed, "SOME.EXE\r\n`0Some Module\r\n" + Entry());
  for (const std::string& typed : {GameDir(), WithoutSeparator(GameDir())}) {
    SCOPED_TRACE(typed);
    const Outcome outcome = Install(typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(InstallDialogue(typed, kAlreadyInstalled)), std::string::npos)
        << outcome.text;
    EXPECT_EQ(List(), installed);
  }
}

TEST_F(ModuleListE2eTest, OneDirectoryUnderTwoNamesHasOneEntry) {
  // One directory under two names that differ in case, as on a system that ignores case: the
  // entry made through one is found through the other.
  std::filesystem::create_directory(game_dir_.path() / "vorn");
  std::filesystem::create_directory_symlink("vorn", game_dir_.path() / "VORN");
  const std::string lower = GameDir() + "vorn/";
  const std::string upper = GameDir() + "VORN/";
  std::ofstream(lower + "3rdparty.dat", std::ios::binary) << "";
  ASSERT_EQ(Install(lower).status, 0);
  const Outcome again = Install(upper);
  EXPECT_NE(again.text.find(InstallDialogue(upper, kAlreadyInstalled)), std::string::npos)
      << again.text;
  EXPECT_EQ(ScratchDir::ReadFile(lower + "3rdparty.dat"), EntryLines(program_dir_.path(), lower));
  const Outcome removed = Uninstall(upper);
  EXPECT_NE(removed.text.find(UninstallDialogue(upper, kRemoved)), std::string::npos)
      << removed.text;
  EXPECT_EQ(ScratchDir::ReadFile(lower + "3rdparty.dat"), "");
}

TEST_F(ModuleListE2eTest, TwoDirectoriesWhoseNamesDifferInCaseHaveAnEntryEach) {
  // Two directories to the system, whose lists share one file.
  std::filesystem::create_directory(game_dir_.path() / "vorn");
  std::filesystem::create_directory(game_dir_.path() / "VORN");
  const std::string lower = GameDir() + "vorn/";
  const std::string upper = GameDir() + "VORN/";
  std::ofstream(lower + "3rdparty.dat", std::ios::binary) << "";
  std::filesystem::create_symlink(lower + "3rdparty.dat", upper + "3rdparty.dat");
  ASSERT_EQ(Install(lower).status, 0);
  ASSERT_EQ(Install(upper).status, 0);
  EXPECT_EQ(ScratchDir::ReadFile(lower + "3rdparty.dat"),
            EntryLines(program_dir_.path(), lower) + EntryLines(program_dir_.path(), upper));
}

TEST_F(ModuleListE2eTest, InstallWithoutAListCreatesNothing) {
  const Outcome outcome = Install(GameDir());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(InstallDialogue(GameDir(), kInstallNoList)), std::string::npos)
      << outcome.text;
  EXPECT_TRUE(std::filesystem::is_empty(game_dir_.path()));
  EXPECT_TRUE(ProgramDirUntouched());
}

TEST_F(ModuleListE2eTest, AMissingListTypedAsADosPathSaysHowToGiveTheDrives) {
  // Without a drive map the game's name of a folder is a host name under the module directory,
  // which holds no list: the line before the report says what to give instead.
  struct Row {
    char key;
    std::string typed;
    std::string list;  // as the reason line names it
  };
  const Row rows[] = {
      {'1', "C:\\BBS\\VORN", "C:\\BBS\\VORN/3rdparty.dat"},
      // A backslash is no separator on the host: one is added all the same.
      {'2', "C:\\BBS\\VORN\\", "C:\\BBS\\VORN\\/3rdparty.dat"},
      {'1', "..\\vorn", "..\\vorn/3rdparty.dat"},
      {'2', "d:vorn", "d:vorn/3rdparty.dat"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    const bool install = row.key == '1';
    const Outcome outcome = install ? Install(row.typed) : Uninstall(row.typed);
    EXPECT_EQ(outcome.status, 0);
    const std::string reason = "btqcfg: " + row.list +
                               ": no such file; the game directory looks like a DOS path: give "
                               "the emulator's drives with --drive D:=FOLDER or --dosbox-conf FILE";
    const std::string dialogue =
        install ? InstallDialogue(row.typed, reason + "\r\n" + kInstallNoList)
                : UninstallDialogue(row.typed, reason + "\r\n" + kUninstallNoList);
    EXPECT_NE(outcome.text.find(dialogue), std::string::npos) << outcome.text;
    EXPECT_TRUE(ProgramDirUntouched());
  }
}

TEST_F(ModuleListE2eTest, UninstallRemovesTheEntryAndKeepsTheRest) {
  const std::string entry = Entry();
  const std::string command = entry.substr(0, entry.size() - sizeof kTitleLine + 1);
  const std::string long_line = "LONG.EXE " + std::string(291, 'x');
  struct Row {
    const char* name;
    std::string list;
    std::string left;
  };
  const Row rows[] = {
      {"only the entry", entry, ""},
      {"entry as the last line, no title", "SOME.EXE\r\n`0Some\r\n" + command,
       "SOME.EXE\r\n`0Some\r\n"},
      {"entry twice", "A.EXE\r\n" + entry + "B.EXE\r\n" + entry, "A.EXE\r\nB.EXE\r\n"},
      {"300-character line survives whole", long_line + "\r\n`0Long\r\n" + entry,
       long_line + "\r\n`0Long\r\n"},
      {"last line without a line end", entry + "SOME.EXE\r\n`0Some", "SOME.EXE\r\n`0Some\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    const Outcome outcome = Uninstall(GameDir());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(UninstallDialogue(GameDir(), kRemoved)), std::string::npos)
        << outcome.text;
    EXPECT_EQ(List(), row.left);
    EXPECT_EQ(CopyIn(game_dir_.path()), "");
  }
}

// Memory does not grow with a line: a 64 MiB line before the entry, which the look for the entry
// reads through, and another as the last line, without a line end, are copied whole while the
// program's peak memory stays what it is for a short list.
TEST_F(ModuleListE2eTest, UninstallCopies64MiBLinesWithoutGrowingInMemory) {
  const std::string long_line(64 << 20, 'x');
  struct Row {
    const char* name;
    std::string list;
    std::string left;
  };
  const Row rows[] = {
      {"a short list", "SOME.EXE\r\n" + Entry(), "SOME.EXE\r\n"},
      {"two 64 MiB lines", long_line + "\r\n" + Entry() + long_line,
       long_line + "\r\n" + long_line + "\r\n"},
  };
  long peak_kib[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    PtySession session(ProgramPath(), InProgramDir());
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("2");
    ASSERT_TRUE(session.WaitFor(kUninstallPrompt));
    session.Type(GameDir() + kEnter);
    EXPECT_TRUE(session.WaitFor(kRemoved)) << session.text();
    ASSERT_TRUE(session.WaitFor(kPause));
    peak_kib[i] = session.PeakResidentKiB();
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    const std::string left = List();
    EXPECT_TRUE(left == row.left) << "the list holds " << left.size() << " bytes, not "
                                  << row.left.size();
  }
  ASSERT_GT(peak_kib[0], 0) << "cannot read the program's peak memory";
  EXPECT_LT(peak_kib[1] - peak_kib[0], 4096)
      << "peak memory " << peak_kib[0] << " KiB for a short list, " << peak_kib[1]
      << " KiB for 64 MiB lines";
}

TEST_F(ModuleListE2eTest, UninstallFromTheGameDirIsAPlainRename) {
  const std::string list = "SOME.EXE\r\n" + EntryLines(game_dir_.path(), GameDir());
  game_dir_.Write("3rdparty.dat", list);
  const Outcome outcome =
      RunCommand('2', kUninstallPrompt, GameDir(), {.directory = game_dir_.path().string()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(UninstallDialogue(GameDir(), kRemoved)), std::string::npos)
      << outcome.text;
  EXPECT_EQ(List(), "SOME.EXE\r\n");
  EXPECT_EQ(CopyIn(game_dir_.path()), "");
}

TEST_F(ModuleListE2eTest, UninstallReportsWhatIsNotThereAndChangesNothing) {
  // Another directory under the name in capitals, which shares the list through a link.
  const std::filesystem::path real = std::filesystem::canonical(game_dir_.path());
  std::string upper_name = real.filename().string();
  for (char& c : upper_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::filesystem::path upper_path = real.parent_path() / upper_name;
  std::filesystem::create_directory(upper_path);
  std::filesystem::create_symlink(real / "3rdparty.dat", upper_path / "3rdparty.dat");
  const std::string upper = upper_path.string() + "/";
  struct Row {
    const char* name;
    bool list_exists;
    std::string typed;
    std::string message;
  };
  const Row rows[] = {
      {"no list", false, GameDir(), kUninstallNoList},
      {"installed for the directory in another case", true, upper, kNotInstalled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string list = "SOME.EXE\r\n" + Entry();
    if (row.list_exists) game_dir_.Write("3rdparty.dat", list);
    const Outcome outcome = Uninstall(row.typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(UninstallDialogue(row.typed, row.message)), std::string::npos)
        << outcome.text;
    EXPECT_EQ(game_dir_.Exists("3rdparty.dat"), row.list_exists);
    if (row.list_exists) {
      EXPECT_EQ(List(), list);
    }
    EXPECT_EQ(CopyIn(game_dir_.path()), "");
  }
  std::filesystem::remove_all(upper_path);
}

TEST_F(ModuleListE2eTest, UninstallFromAnotherFileSystem) {
  ScratchMount program_mount;
  if (!program_mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  struct stat program_fs, game_fs;
  ASSERT_EQ(stat(program_mount.dir().path().c_str(), &program_fs), 0);
  ASSERT_EQ(stat(game_dir_.path().c_str(), &game_fs), 0);
  ASSERT_NE(program_fs.st_dev, game_fs.st_dev);

  const std::string list =
      "SOME.EXE\r\n" + EntryLines(program_mount.dir().path(), GameDir()) + "LAST.EXE\r\n";
  game_dir_.Write("3rdparty.dat", list);
  ASSERT_EQ(chmod(game_dir_.File("3rdparty.dat").c_str(), 0604), 0);
  const Outcome outcome = RunCommand('2', kUninstallPrompt, GameDir(),
                                     {.directory = program_mount.dir().path().string()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(UninstallDialogue(GameDir(), kRemoved)), std::string::npos)
      << outcome.text;
  EXPECT_EQ(List(), "SOME.EXE\r\nLAST.EXE\r\n");
  struct stat after;
  ASSERT_EQ(stat(game_dir_.File("3rdparty.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  // The copy was made beside the list: nothing was ever put in the program directory.
  EXPECT_TRUE(std::filesystem::is_empty(program_mount.dir().path()));
  EXPECT_EQ(CopyIn(game_dir_.path()), "");
}

// A fault prepared around a list, and what the program must do about it.
struct Fault {
  const char* name;
  char key;             // the menu choice
  int error;            // the runtime error and exit status
  const char* success;  // the message that must not show
  // Prepares the fault in the scratch directories or on the mount; returns how to start the
  // program.
  std::function<PtySession::Options(ScratchMount&)> prepare;
};

class ModuleListFaultTest : public ModuleListE2eTest {
 protected:
  // Runs the command against the fault: it must stop with the fault's runtime error, show no
  // success message and leave the list at `list_dir_` byte for byte as it was.
  void Check(const Fault& fault) {
    SCOPED_TRACE(fault.name);
    ScratchMount mount("64k");
    const PtySession::Options options = fault.prepare(mount);
    const std::string list_name = list_dir_ + "3rdparty.dat";
    const std::string before = ScratchDir::ReadFile(list_name);
    const std::string prompt = fault.key == '1' ? kInstallPrompt : kUninstallPrompt;
    const Outcome outcome = RunCommand(fault.key, prompt, list_dir_, options);
    EXPECT_EQ(outcome.status, fault.error);
    EXPECT_TRUE(EndsWithRuntimeError(outcome.text, fault.error)) << outcome.text;
    EXPECT_EQ(outcome.text.find(fault.success), std::string::npos) << outcome.text;
    EXPECT_EQ(ScratchDir::ReadFile(list_name), before);
    if (mount.Mounted()) mount.SetReadOnly(false);
    chmod(program_dir_.path().c_str(), 0700);
    chmod(game_dir_.path().c_str(), 0700);
    // No copy of the run stays beside the list.
    EXPECT_EQ(CopyIn(list_dir_), "");
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
  }

  // Fills a file system up: the last file written takes what room is left.
  static void FillUp(const ScratchDir& dir) {
    std::ofstream filler(dir.File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  const std::string kOtherLines = "SOME.EXE\r\n`0Some\r\n";
  // The game directory of the fault, as typed.
  std::string list_dir_;
};

TEST_F(ModuleListFaultTest, FullDiskReadOnlyMountAndDroppedRights) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs and to drop to nobody";
  const Fault faults[] = {
      {"install on a full disk", '1', 101, kInstalled,
       [&](ScratchMount& mount) {
         // A list that ends 20 bytes short of a block, on a disk with no block left: the copy
         // with the entry cannot be written.
         mount.dir().Write("3rdparty.dat",
                           "A.EXE\r\n" + std::string(4096 - 20 - 2 - 7, 'x') + "\r\n");
         FillUp(mount.dir());
         list_dir_ = RealDir(mount.dir().path());
         return InProgramDir();
       }},
      {"uninstall with the game directory on a full disk", '2', 101, kRemoved,
       [&](ScratchMount& mount) {
         mount.dir().Write("3rdparty.dat",
                           kOtherLines +
                               EntryLines(program_dir_.path(), RealDir(mount.dir().path())) +
                               std::string(8000, 'y') + "\r\n");
         FillUp(mount.dir());
         list_dir_ = RealDir(mount.dir().path());
         return InProgramDir();
       }},
      {"install into a game directory the user may not write", '1', 5, kInstalled,
       [&](ScratchMount&) {
         // The user "nobody" may read and write the list, but not make the copy beside it.
         game_dir_.Write("3rdparty.dat", kOtherLines);
         chmod(program_dir_.path().c_str(), 0755);
         chmod(game_dir_.path().c_str(), 0555);
         chmod(game_dir_.File("3rdparty.dat").c_str(), 0666);
         list_dir_ = GameDir();
         PtySession::Options options = InProgramDir();
         options.as_unprivileged = true;
         return options;
       }},
      {"install into a list the user may not write, in a directory they may", '1', 5, kInstalled,
       [&](ScratchMount&) {
         // The rename would go through, as the directory allows it: the list's own permission
         // must refuse it.
         game_dir_.Write("3rdparty.dat", kOtherLines);
         chmod(program_dir_.path().c_str(), 0755);
         chmod(game_dir_.path().c_str(), 0777);
         chmod(game_dir_.File("3rdparty.dat").c_str(), 0644);
         list_dir_ = GameDir();
         PtySession::Options options = InProgramDir();
         options.as_unprivileged = true;
         return options;
       }},
      {"uninstall from a game directory the user may not write", '2', 5, kRemoved,
       [&](ScratchMount&) {
         game_dir_.Write("3rdparty.dat", kOtherLines + Entry());
         chmod(program_dir_.path().c_str(), 0755);
         chmod(game_dir_.path().c_str(), 0555);
         chmod(game_dir_.File("3rdparty.dat").c_str(), 0666);
         list_dir_ = GameDir();
         PtySession::Options options = InProgramDir();
         options.as_unprivileged = true;
         return options;
       }},
      {"uninstall from a read-only game directory", '2', 150, kRemoved,
       [&](ScratchMount& mount) {
         mount.dir().Write("3rdparty.dat", kOtherLines + EntryLines(program_dir_.path(),
                                                                    RealDir(mount.dir().path())));
         EXPECT_TRUE(mount.SetReadOnly(true));
         list_dir_ = RealDir(mount.dir().path());
         return InProgramDir();
       }},
      {"install into a read-only game directory", '1', 150, kInstalled,
       [&](ScratchMount& mount) {
         mount.dir().Write("3rdparty.dat", kOtherLines);
         EXPECT_TRUE(mount.SetReadOnly(true));
         list_dir_ = RealDir(mount.dir().path());
         return InProgramDir();
       }},
  };
  ScratchMount probe;
  if (!probe.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  for (const Fault& fault : faults) Check(fault);
}

TEST_F(ModuleListFaultTest, ReadOnlyListAndPlantedLink) {
  const Fault faults[] = {
      {"uninstall of a read-only list", '2', 5, kRemoved,
       [&](ScratchMount&) {
         game_dir_.Write("3rdparty.dat", kOtherLines + Entry());
         chmod(game_dir_.File("3rdparty.dat").c_str(), 0444);
         list_dir_ = GameDir();
         return InProgramDir();
       }},
      {"install into a read-only list", '1', 5, kInstalled,
       [&](ScratchMount&) {
         game_dir_.Write("3rdparty.dat", kOtherLines);
         chmod(game_dir_.File("3rdparty.dat").c_str(), 0444);
         list_dir_ = GameDir();
         return InProgramDir();
       }},
  };
  for (const Fault& fault : faults) Check(fault);
}

TEST_F(ModuleListE2eTest, LinksNamedLikeACopyAreNeitherFollowedNorRemoved) {
  // A link to the list named like one of the program's copies, or like other installers' copy:
  // followed, it would have the list emptied. The program makes its copy under a new name and
  // leaves both links alone.
  const std::string kOthers = "SOME.EXE\r\n`0Some\r\n";
  for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
    ASSERT_EQ(symlink("3rdparty.dat", game_dir_.File(name).c_str()), 0);
  }
  game_dir_.Write("3rdparty.dat", kOthers);
  const Outcome installed = Install(GameDir());
  EXPECT_EQ(installed.status, 0);
  EXPECT_NE(installed.text.find(kInstalled), std::string::npos) << installed.text;
  EXPECT_EQ(List(), kOthers + Entry());
  const Outcome removed = Uninstall(GameDir());
  EXPECT_NE(removed.text.find(kRemoved), std::string::npos) << removed.text;
  EXPECT_EQ(List(), kOthers);
  for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(game_dir_.File(name))) << name;
  }
}

// A second name of the list, or of any other file, planted beside the list (`planted`), named like
// a copy: a list with two names stops the run with error 5 before it writes anything; another
// file's second name is no leftover of the program's and is left alone. The file the link names is
// not touched either way.
void CheckPlantedHardLink(const ScratchDir& program_dir, const std::string& game_dir,
                          const std::string& planted, const std::string& victim,
                          bool links_to_the_list) {
  const std::string list_name = game_dir + "3rdparty.dat";
  const std::string list = "SOME.EXE\r\n" + EntryLines(program_dir.path(), game_dir);
  std::ofstream(list_name, std::ios::binary) << list;
  std::ofstream(victim, std::ios::binary) << "precious\r\n";
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(link((links_to_the_list ? list_name : victim).c_str(), planted.c_str()), 0);
  const Outcome outcome =
      RunCommand('2', kUninstallPrompt, game_dir, {.directory = program_dir.path().string()});
  if (links_to_the_list) {
    EXPECT_EQ(outcome.status, 5);
    EXPECT_TRUE(EndsWithRuntimeError(outcome.text, 5)) << outcome.text;
    EXPECT_EQ(outcome.text.find(kRemoved), std::string::npos);
    EXPECT_EQ(ScratchDir::ReadFile(list_name), list);
  } else {
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(kRemoved), std::string::npos) << outcome.text;
    EXPECT_EQ(ScratchDir::ReadFile(list_name), "SOME.EXE\r\n");
    EXPECT_EQ(ScratchDir::ReadFile(planted), "precious\r\n");
  }
  EXPECT_EQ(ScratchDir::ReadFile(victim), "precious\r\n");
  struct stat info {};
  ASSERT_EQ(stat(victim.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  std::filesystem::remove(planted);
  std::filesystem::remove(victim);
}

TEST_F(ModuleListE2eTest, PlantedHardLinksAtTheCopyAreNeverWritten) {
  for (bool to_the_list : {true, false}) {
    SCOPED_TRACE(to_the_list ? "a hard link to the list" : "a hard link to another file");
    for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
      SCOPED_TRACE(name);
      CheckPlantedHardLink(program_dir_, GameDir(), game_dir_.File(name), game_dir_.File("victim"),
                           to_the_list);
    }
  }
}

TEST_F(ModuleListE2eTest, APlantedHardLinkBesideTheListIsNeverWrittenFromAnotherFileSystem) {
  // The program directory on another file system changes nothing: the copy goes beside the list.
  ScratchMount mount;
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  CheckPlantedHardLink(mount.dir(), GameDir(), game_dir_.File("BTQ00000.TMP"),
                       game_dir_.File("victim"), false);
}

TEST_F(ModuleListE2eTest, AListThatIsNoRegularFileIsNoListAndNothingWaits) {
  // A named pipe would hold a plain open up for good, and a device gives bytes without end; both
  // are no list: "NOT found", at once.
  struct Row {
    const char* name;
    void (*plant)(const std::string& list);
  };
  const Row rows[] = {
      {"named pipe", [](const std::string& l) { ASSERT_EQ(mkfifo(l.c_str(), 0666), 0); }},
      {"link to /dev/zero",
       [](const std::string& l) { ASSERT_EQ(symlink("/dev/zero", l.c_str()), 0); }},
      {"link to /dev/full",
       [](const std::string& l) { ASSERT_EQ(symlink("/dev/full", l.c_str()), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string list = game_dir_.File("3rdparty.dat");
    row.plant(list);
    const Outcome installed = Install(GameDir());
    EXPECT_EQ(installed.status, 0);
    EXPECT_NE(installed.text.find(InstallDialogue(GameDir(), kInstallNoList)), std::string::npos)
        << installed.text;
    const Outcome uninstalled = Uninstall(GameDir());
    EXPECT_EQ(uninstalled.status, 0);
    EXPECT_NE(uninstalled.text.find(UninstallDialogue(GameDir(), kUninstallNoList)),
              std::string::npos)
        << uninstalled.text;
    EXPECT_TRUE(ProgramDirUntouched());
    std::filesystem::remove(list);
  }
}

TEST_F(ModuleListE2eTest, NamedPipesNamedLikeACopyAreLeftAloneAndNothingWaits) {
  // Opened to be looked at, a pipe would hold the run up for good.
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n" + Entry());
  for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
    ASSERT_EQ(mkfifo(game_dir_.File(name).c_str(), 0666), 0);
  }
  const Outcome outcome = Uninstall(GameDir());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(kRemoved), std::string::npos) << outcome.text;
  EXPECT_EQ(List(), "SOME.EXE\r\n");
  for (const char* name : {"BTQ00000.TMP", "3rdparty.tmp"}) {
    EXPECT_TRUE(std::filesystem::is_fifo(game_dir_.File(name))) << name;
  }
}

// A board whose nodes share one list: the node's game directory holds a link to it.
class LinkedListE2eTest : public ModuleListE2eTest {
 protected:
  // Links the node's list name to `shared`, through a second link in the node's directory if
  // asked, and runs Install, Uninstall and Uninstall again through it.
  void CheckThroughALink(const ScratchDir& shared, bool through_two_links) {
    const std::string shared_list = shared.File("shared.dat");
    const std::string node_list = game_dir_.File("3rdparty.dat");
    shared.Write("shared.dat", "SOME.EXE\r\n`0Some Module\r\n");
    ASSERT_EQ(chmod(shared_list.c_str(), 0640), 0);
    if (through_two_links) {
      ASSERT_EQ(symlink(shared_list.c_str(), game_dir_.File("middle.dat").c_str()), 0);
      ASSERT_EQ(symlink("middle.dat", node_list.c_str()), 0);
    } else {
      ASSERT_EQ(symlink(shared_list.c_str(), node_list.c_str()), 0);
    }
    const std::filesystem::path link_target = std::filesystem::read_symlink(node_list);

    const Outcome installed = Install(GameDir());
    EXPECT_NE(installed.text.find(InstallDialogue(GameDir(), kInstalled)), std::string::npos)
        << installed.text;
    EXPECT_EQ(shared.Read("shared.dat"), "SOME.EXE\r\n`0Some Module\r\n" + Entry());

    const Outcome removed = Uninstall(GameDir());
    EXPECT_NE(removed.text.find(UninstallDialogue(GameDir(), kRemoved)), std::string::npos)
        << removed.text;
    EXPECT_EQ(shared.Read("shared.dat"), "SOME.EXE\r\n`0Some Module\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(node_list));
    EXPECT_EQ(std::filesystem::read_symlink(node_list), link_target);
    struct stat info {};
    ASSERT_EQ(stat(shared_list.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(CopyIn(shared.path()), "");
    EXPECT_EQ(CopyIn(game_dir_.path()), "");
    EXPECT_TRUE(ProgramDirUntouched());

    const Outcome again = Uninstall(GameDir());
    EXPECT_NE(again.text.find(UninstallDialogue(GameDir(), kNotInstalled)), std::string::npos)
        << again.text;
  }
};

TEST_F(LinkedListE2eTest, InstallAndUninstallChangeTheSharedListAndKeepTheLink) {
  for (bool two_links : {false, true}) {
    SCOPED_TRACE(two_links ? "through two links" : "through one link");
    ScratchDir shared;
    CheckThroughALink(shared, two_links);
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    std::filesystem::remove(game_dir_.File("middle.dat"));
  }
}

TEST_F(LinkedListE2eTest, ASharedListOnAnotherFileSystem) {
  // The copy is made beside the shared list, on its file system, for the last step to be a
  // rename.
  ScratchMount mount;
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  CheckThroughALink(mount.dir(), false);
}

TEST_F(LinkedListE2eTest, ALinkThatLeadsNowhereIsNoList) {
  struct Row {
    const char* name;
    void (*plant)(const ScratchDir& game_dir);
  };
  const Row rows[] = {
      {"dangling link",
       [](const ScratchDir& d) {
         ASSERT_EQ(symlink(d.File("gone.dat").c_str(), d.File("3rdparty.dat").c_str()), 0);
       }},
      {"links in a loop",
       [](const ScratchDir& d) {
         ASSERT_EQ(symlink("other.dat", d.File("3rdparty.dat").c_str()), 0);
         ASSERT_EQ(symlink("3rdparty.dat", d.File("other.dat").c_str()), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.plant(game_dir_);
    const Outcome installed = Install(GameDir());
    EXPECT_NE(installed.text.find(InstallDialogue(GameDir(), kInstallNoList)), std::string::npos)
        << installed.text;
    const Outcome uninstalled = Uninstall(GameDir());
    EXPECT_NE(uninstalled.text.find(UninstallDialogue(GameDir(), kUninstallNoList)),
              std::string::npos)
        << uninstalled.text;
    EXPECT_TRUE(std::filesystem::is_symlink(game_dir_.File("3rdparty.dat")));
    EXPECT_FALSE(game_dir_.Exists("gone.dat"));
    EXPECT_TRUE(ProgramDirUntouched());
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    std::filesystem::remove(game_dir_.File("other.dat"));
  }
}

TEST_F(ModuleListE2eTest, KilledUninstallLeavesTheOldListOrTheNewOne) {
  // A list of thousands of lines with the entry in the middle.
  const auto [old_list, new_list] = LongListAroundEntry(20000, Entry());
  const std::string list_name = game_dir_.File("3rdparty.dat");
  // Kill points: the copy grown to each twentieth of its full size (the last ones around its
  // sync and the rename), and then, twice, the list already replaced.
  constexpr int kSteps = 20;
  for (int run = 0; run <= kSteps + 2; ++run) {
    const bool after_rename = run > kSteps;
    const std::uintmax_t kill_at = new_list.size() * std::min(run, kSteps) / kSteps;
    SCOPED_TRACE(after_rename ? std::string("killed after the rename")
                              : "killed once the copy holds " + std::to_string(kill_at) + " bytes");
    game_dir_.Write("3rdparty.dat", old_list);
    // Left by the run before; the next run would remove it, but it would be taken for this run's.
    for (std::string left = CopyIn(game_dir_.path()); !left.empty();
         left = CopyIn(game_dir_.path())) {
      std::filesystem::remove(left);
    }
    PtySession session(ProgramPath(), InProgramDir());
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("2");
    ASSERT_TRUE(session.WaitFor(kUninstallPrompt));
    session.Type(GameDir() + kEnter);
    // Bounded, in case the program ends without either happening.
    for (long polls = 0; polls < 10'000'000; ++polls) {
      std::error_code no_copy;
      const std::uintmax_t size = std::filesystem::file_size(CopyIn(game_dir_.path()), no_copy);
      if (!no_copy && size >= kill_at && !after_rename) break;
      std::error_code no_list;
      if (std::filesystem::file_size(list_name, no_list) == new_list.size()) break;
    }
    session.Signal(SIGKILL);
    const int status = session.WaitForExit();
    const std::string list = List();
    EXPECT_TRUE(list == old_list || list == new_list)
        << "the list holds " << list.size() << " bytes, exit status " << status;
  }
}

}  // namespace
}  // namespace btq::testing
