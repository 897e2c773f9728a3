#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/program_run.h"
#include "support/pty_session.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr char kOtherModule[] = "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r\n";
constexpr char kModuleProgram[] = "MZ";

// The two entry lines for the module in D:\BTQ\ and the game directory as the entry holds it.
std::string DosEntry(const std::string& game_dir) {
  // `game_dir` goes in unchanged, so callers pass it with its closing backslash, as in "D:\VORN\".
  return "D:\\BTQ\\BTQ.EXE * " + game_dir + "\r\n" + kTitleLine;
}

// Whether `err` is the line "btqcfg: `reason`" and then the runtime-error line of `error`, as
// plain lines.
bool IsReasonAndRuntimeError(const std::string& err, const std::string& reason, int error) {
  // Padded to three digits, so 3 gives "003" and the pattern accepts a line such as "Runtime error
  // 003 at 12AB:0040."
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error);
  const std::string first = "btqcfg: " + reason + "\n";
  // The prefix test must come first: it guarantees that `err` is at least as long as `first`,
  // without which substr could throw. regex_match has to cover the whole remainder, so further
  // output after the runtime-error line fails too.
  return err.starts_with(first) &&
         std::regex_match(err.substr(first.size()),
                          std::regex(std::string("Runtime error ") + number +
                                     " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"));
}

// The result of one menu session. The text is a terminal's, so its lines end in CR LF, unlike the
// plain newlines of a scripted ProgramRun.
struct Outcome {
  std::string text;  // what the screen showed
  int status;
};

// A host folder that a DOS emulator shows the game as drive D:, with the module's directory
// "btq", which holds the module's program, and the game's directory "Vorn" in it, its list
// holding another module's entry.
class DriveMapE2eTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts from this layout; loops
  // inside a test have to restore the list themselves. "Vorn" is in mixed case so that the
  // upper-case "VORN" of an entry can be told from the host name.
  DriveMapE2eTest() {
    mkdir(bbs_.File("btq").c_str(), 0755);
    mkdir(bbs_.File("Vorn").c_str(), 0755);
    bbs_.Write("btq/BTQ.EXE", kModuleProgram);
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  }

  // The folder of drive D:, as the system names it.
  std::string Folder() const { return RealDir(bbs_.path()); }
  // The value for --drive. Folder() has to end in a slash, because names such as "btq" are
  // appended to it directly.
  std::string Drive() const { return "D:=" + Folder(); }
  std::string List() const { return bbs_.Read("Vorn/3rdparty.dat"); }
  std::string ModuleDir() const { return Folder() + "btq"; }

  // Runs the program from the module directory with `arguments`, and `environment` besides PATH.
  ProgramRun Run(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}) const {
    // Relative host paths in `arguments`, such as "../Vorn", therefore start from "btq" and lead
    // to the sibling game directory.
    return RunProgram(ProgramPath(), arguments, ModuleDir(), environment);
  }

  // Starts the menu from `directory` with `options` for its arguments and environment, chooses
  // `key` and answers the game directory prompt with `typed`; quits at the pause.
  Outcome Menu(char key, const std::string& typed, PtySession::Options options) const {
    // An empty directory stands for the module directory. `options` is a copy, so filling it in
    // doesn't reach the caller.
    if (options.directory.empty()) options.directory = ModuleDir();
    PtySession session(ProgramPath(), options);
    EXPECT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(std::string(1, key));
    // Any key but '1' is taken for uninstall here, so only '1' and '2' fit. The checks are EXPECT
    // because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(session.WaitFor(key == '1' ? kInstallPrompt : kUninstallPrompt));
    session.Type(typed + kEnter);
    // A missing pause is no failure: a refused directory ends the program with a runtime error
    // instead, and the caller judges that by the status and the text.
    if (session.WaitFor(kPause)) session.Type("5");
    const int status = session.WaitForExit();
    return {session.text(), status};
  }
  Outcome MenuWithDrive(char key, const std::string& typed) const {
    return Menu(key, typed, {.directory = "", .arguments = {"--drive", Drive()}});
  }

  // Whether the module directory holds the module's program alone: no copy of the list, no
  // settings file.
  bool ModuleDirEmpty() const {
    // Names and contents must both match, so a changed BTQ.EXE fails this as well as an extra
    // file.
    return ScratchDir::ListDirectory(ModuleDir()) ==
           ScratchDir::Listing{{"BTQ.EXE", kModuleProgram}};
  }

  ScratchDir bbs_;
};

TEST_F(DriveMapE2eTest, MenuInstallsFindsAndRemovesTheEntryTheGameReads) {
  struct Row {
    const char* name;
    std::string typed;
    std::string game_dir;  // as the entry holds it
  };
  // A typed DOS path keeps its case and its missing drive letter and gains at most the closing
  // backslash: "\VORN" becomes "\VORN\". A host path is translated through the map: the drive's
  // folder plus "Vorn" becomes "D:\VORN\".
  const Row rows[] = {
      {"DOS path", "D:\\VORN", "D:\\VORN\\"},
      {"DOS path in another case than the folder", "d:\\vorn\\", "d:\\vorn\\"},
      {"DOS path from the root of the current drive", "\\VORN", "\\VORN\\"},
      {"host path", Folder() + "Vorn", "D:\\VORN\\"},
      {"host path from the module directory", "../Vorn/", "D:\\VORN\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the other module's entry alone, so a row that fails halfway doesn't
    // disturb the next one.
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
    Outcome outcome = MenuWithDrive('1', row.typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
    EXPECT_EQ(List(), kOtherModule + DosEntry(row.game_dir));

    // The same input must lead to the same spelling again, or the entry wouldn't be recognised and
    // a second one would be added.
    outcome = MenuWithDrive('1', row.typed);
    EXPECT_NE(outcome.text.find(kAlreadyInstalled), std::string::npos) << outcome.text;
    EXPECT_EQ(List(), kOtherModule + DosEntry(row.game_dir));

    outcome = MenuWithDrive('2', row.typed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.text.find(kRemoved), std::string::npos) << outcome.text;
    EXPECT_EQ(List(), kOtherModule);
    EXPECT_TRUE(ModuleDirEmpty());
  }
}

TEST_F(DriveMapE2eTest, AListNamedInAnotherCaseIsTheOneTheGameReads) {
  // This needs a file system that tells case apart; otherwise the lower-case name would still be
  // found below.
  std::filesystem::rename(bbs_.File("Vorn/3rdparty.dat"), bbs_.File("Vorn/3RDPARTY.DAT"));
  const Outcome installed = MenuWithDrive('1', "D:\\VORN");
  EXPECT_NE(installed.text.find(kInstalled), std::string::npos) << installed.text;
  EXPECT_EQ(bbs_.Read("Vorn/3RDPARTY.DAT"), kOtherModule + DosEntry("D:\\VORN\\"));
  // A list under the lower-case name would mean that the program had created a second file beside
  // the existing one.
  EXPECT_FALSE(bbs_.Exists("Vorn/3rdparty.dat"));

  const Outcome removed = MenuWithDrive('2', "D:\\VORN");
  EXPECT_NE(removed.text.find(kRemoved), std::string::npos) << removed.text;
  EXPECT_EQ(bbs_.Read("Vorn/3RDPARTY.DAT"), kOtherModule);
  EXPECT_FALSE(bbs_.Exists("Vorn/3rdparty.dat"));
}

TEST_F(DriveMapE2eTest, TheEntryIsFoundInAnySpellingOfTheDirectoryAsDosReadsIt) {
  // Written as typed, and found again however the directory is typed: DOS reads them all alike.
  ASSERT_EQ(MenuWithDrive('1', "D:\\VORN").status, 0);
  for (const std::string& typed : {std::string("d:\\vorn"), std::string("\\Vorn/"),
                                   Folder() + "Vorn", std::string("../Vorn")}) {
    SCOPED_TRACE(typed);
    const Outcome again = MenuWithDrive('1', typed);
    EXPECT_NE(again.text.find(kAlreadyInstalled), std::string::npos) << again.text;
    EXPECT_EQ(List(), kOtherModule + DosEntry("D:\\VORN\\"));
  }
  const Outcome other_case = MenuWithDrive('2', "d:/vorn/");
  EXPECT_NE(other_case.text.find(kRemoved), std::string::npos) << other_case.text;
  EXPECT_EQ(List(), kOtherModule);
  const Outcome none_left = MenuWithDrive('2', "D:\\VORN");
  EXPECT_NE(none_left.text.find(kNotInstalled), std::string::npos) << none_left.text;
}

TEST_F(DriveMapE2eTest, MenuRefusesWhatTheGameCannotSeeAndWritesNothing) {
  // The directories to be refused get lists of their own, so a missing list can't be the cause of
  // the refusal, and a stray write would show.
  mkdir(bbs_.File("Vorn Game").c_str(), 0755);
  bbs_.Write("Vorn Game/3rdparty.dat", kOtherModule);
  mkdir(bbs_.File("longfoldername").c_str(), 0755);
  bbs_.Write("longfoldername/3rdparty.dat", kOtherModule);
  ScratchDir outside;
  outside.Write("3rdparty.dat", kOtherModule);
  struct Row {
    const char* name;
    char key;
    std::string typed;
    std::string list;    // below the drive's folder, or outside it
    std::string reason;  // as a scripted run gives it
  };
  const std::string outside_map = outside.Dir() + ": outside every folder of the drive map";
  // The reason shows a host path with a closing slash even when it was typed without one, but a
  // DOS path as typed. "Vorn Game" has 9 characters, yet the reason expected is the space and not
  // the length.
  const Row rows[] = {
      {"outside the map", '1', outside.Dir(), outside.File("3rdparty.dat"),
       "btqcfg: " + outside_map},
      {"outside the map, uninstall", '2', outside.Dir(), outside.File("3rdparty.dat"),
       "btqcfg: " + outside_map},
      {"a spaced name", '1', Folder() + "Vorn Game", bbs_.File("Vorn Game/3rdparty.dat"),
       "btqcfg: " + Folder() + "Vorn Game/: 'Vorn Game' is no DOS name: it holds a space"},
      {"a long name", '1', Folder() + "longfoldername/", bbs_.File("longfoldername/3rdparty.dat"),
       "btqcfg: " + Folder() +
           "longfoldername/: 'longfoldername' is no DOS name: more than 8 characters"},
      {"a long name in DOS form", '1', "D:\\LONGFOLDERNAME",
       bbs_.File("longfoldername/3rdparty.dat"),
       "btqcfg: D:\\LONGFOLDERNAME: 'LONGFOLDERNAME' is no DOS name: more than 8 characters"},
      {"drive-relative", '1', "D:VORN", bbs_.File("Vorn/3rdparty.dat"),
       "btqcfg: D:VORN: a path relative to the current directory of drive D:, which the game may "
       "not share; give it from the root (D:\\...)"},
      {"a drive without a folder", '1', "E:\\VORN", bbs_.File("Vorn/3rdparty.dat"),
       "btqcfg: E:\\VORN: no folder is mapped to drive E:"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = MenuWithDrive(row.key, row.typed);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_TRUE(EndsWithRuntimeError(outcome.text, 3)) << outcome.text;
    // The reason, in a scripted run's words, on the line before.
    const std::size_t runtime_error = outcome.text.rfind("Runtime error");
    // Searches backwards from the runtime error, so the last reason before it is found.
    const std::size_t reason = outcome.text.rfind("\r\nbtqcfg: ", runtime_error);
    ASSERT_NE(reason, std::string::npos) << outcome.text;
    // Skips the CR LF in front of the reason and stops right before "Runtime error". With `reason`
    // at 100 and `runtime_error` at 150 it takes 48 characters from 102, which include the line
    // end after the reason.
    EXPECT_EQ(outcome.text.substr(reason + 2, runtime_error - reason - 2), row.reason + "\r\n");
    // Read by full path, since some of these lists lie outside the fixture's folder.
    EXPECT_EQ(ScratchDir::ReadFile(row.list), kOtherModule);
    EXPECT_TRUE(ModuleDirEmpty());
  }
}

TEST_F(DriveMapE2eTest, AModuleDirectoryTheGameCannotSeeStopsEveryCommandBeforeItsQuestions) {
  ScratchDir outside;
  const std::vector<std::string> drive = {"--drive", Drive()};
  struct Row {
    char key;
    const char* first_question;
  };
  for (const Row& row :
       {Row{'1', kInstallPrompt}, Row{'2', kUninstallPrompt}, Row{'3', "Name of BBS? -> "}}) {
    SCOPED_TRACE(row.key);
    // The entry is already there, so an uninstall that went ahead would have something to remove
    // and would change the list.
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule + DosEntry("D:\\VORN\\"));
    // Menu() doesn't fit here: it expects the directory prompt, which must not appear in these
    // runs.
    PtySession session(ProgramPath(), {.directory = outside.path().string(), .arguments = drive});
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(std::string(1, row.key));
    EXPECT_EQ(session.WaitForExit(), 3);
    const std::string& text = session.text();
    EXPECT_EQ(text.find(row.first_question), std::string::npos) << text;
    // The reason on a line of its own, then the runtime-error line.
    EXPECT_TRUE(EndsWithRuntimeError(text, 3)) << text;
    // Ends with the start of the next line, which proves that nothing stands between the reason
    // and the runtime error.
    const std::string reason =
        "\r\nbtqcfg: " + outside.Dir() + ": outside every folder of the drive map\r\nRuntime error";
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_EQ(List(), kOtherModule + DosEntry("D:\\VORN\\"));
    // For '3' this also shows that no settings file was begun.
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  }
}

TEST_F(DriveMapE2eTest, ScriptedCommandsWriteTheEntryTheGameReads) {
  struct Row {
    const char* command;
    std::string game_dir;
    std::string out;
    std::string list_after;
  };
  // The rows below share one list and depend on their order: each `list_after` is what the next
  // row starts from. Unlike the menu, a scripted command normalises DOS paths too, so
  // "\BTQ\..\Vorn\." goes up from BTQ to the root, down to Vorn, and matches "D:\VORN\".
  const std::string entry = DosEntry("D:\\VORN\\");
  // One spelling for every way of naming the directory, the DOS one in upper case.
  const Row rows[] = {
      {"install", "d:\\vorn", std::string(kInstalled) + "\n", kOtherModule + entry},
      {"install", "D:\\VORN\\", std::string(kAlreadyInstalled) + "\n", kOtherModule + entry},
      {"install", "\\BTQ\\..\\Vorn\\.", std::string(kAlreadyInstalled) + "\n",
       kOtherModule + entry},
      {"install", Folder() + "Vorn", std::string(kAlreadyInstalled) + "\n", kOtherModule + entry},
      {"uninstall", "../Vorn", std::string(kRemoved) + "\n", kOtherModule},
      {"uninstall", "D:\\VORN", std::string(kNotInstalled) + "\n", kOtherModule},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.game_dir);
    const ProgramRun run = Run({"--drive", Drive(), row.command, row.game_dir});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(List(), row.list_after);
  }
  EXPECT_TRUE(ModuleDirEmpty());
}

TEST_F(DriveMapE2eTest, ScriptedModuleDirectoryIsTheOneOfMinusC) {
  // Run from elsewhere, with the drive's root as the module directory and the game directory
  // relative to it.
  ScratchDir elsewhere;
  // With -C naming the drive's root, the program's path becomes "D:\BTQ.EXE", and "Vorn" is looked
  // up there and not in `elsewhere`, which no drive maps.
  const ProgramRun run =
      RunProgram(ProgramPath(), {"-C", Folder(), "--drive", Drive(), "install", "--force", "Vorn"},
                 elsewhere.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(List(), kOtherModule + std::string("D:\\BTQ.EXE * D:\\VORN\\\r\n") + kTitleLine);
}

TEST_F(DriveMapE2eTest, ScriptedRefusalsNameThePathAndWhyOnStandardError) {
  mkdir(bbs_.File("Vorn Game").c_str(), 0755);
  bbs_.Write("Vorn Game/3rdparty.dat", kOtherModule);
  ScratchDir outside;
  outside.Write("3rdparty.dat", kOtherModule);
  struct Row {
    std::vector<std::string> arguments;
    std::string directory;  // where it runs; the module directory when empty
    std::string err;
  };
  // The last two rows have acceptable arguments and fail for the directory they run in. The
  // configure row shows that this holds even for a command that takes no game directory.
  const Row rows[] = {
      {{"install", outside.Dir()}, "", outside.Dir() + ": outside every folder of the drive map"},
      {{"uninstall", "/"}, "", "/: outside every folder of the drive map"},
      {{"install", Folder() + "Vorn Game"},
       "",
       Folder() + "Vorn Game/: 'Vorn Game' is no DOS name: it holds a space"},
      {{"install", "D:\\VORN GAME"},
       "",
       "D:\\VORN GAME: 'VORN GAME' is no DOS name: it holds a space"},
      {{"install", "D:\\VERYLONGNAME"},
       "",
       "D:\\VERYLONGNAME: 'VERYLONGNAME' is no DOS name: more than 8 characters"},
      {{"uninstall", "D:VORN"},
       "",
       "D:VORN: a path relative to the current directory of drive D:, which the game may not "
       "share; give it from the root (D:\\...)"},
      {{"install", "D:\\VORN"},
       outside.path().string(),
       outside.Dir() + ": outside every folder of the drive map"},
      {{"configure", "--bbs-name", "B", "--pawn-shop-owner", "S", "--max-turns", "1",
        "--ghetto-name", "G"},
       outside.path().string(),
       outside.Dir() + ": outside every folder of the drive map"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    // The map option goes in front of the command and its arguments.
    std::vector<std::string> arguments = {"--drive", Drive()};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProgramRun run =
        RunProgram(ProgramPath(), arguments, row.directory.empty() ? ModuleDir() : row.directory);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(IsReasonAndRuntimeError(run.err, row.err, 3)) << run.err;
    EXPECT_EQ(List(), kOtherModule);
    EXPECT_EQ(bbs_.Read("Vorn Game/3rdparty.dat"), kOtherModule);
    EXPECT_EQ(outside.Read("3rdparty.dat"), kOtherModule);
    // The list written above must remain the one file there; a settings file from configure would
    // make it two.
    EXPECT_EQ(ScratchDir::ListDirectory(outside.path().string()).size(), 1u);
    EXPECT_TRUE(ModuleDirEmpty());
  }
}

TEST_F(DriveMapE2eTest, AFolderOfTheMapThatIsNotThereIsNamedWhereADirectoryIsOutside) {
  const std::string missing = Folder() + "bsb";
  const std::string outside = ModuleDir() + "/: outside every folder of the drive map";
  const std::string not_there = "; the folder " + missing + "/ of drive D: does not exist";
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    std::string err;  // the line before the runtime-error line, or all of standard error
  };
  const Row rows[] = {
      {"a mistyped folder",
       {"--drive", "D:=" + missing, "install", "D:\\VORN"},
       {},
       3,
       outside + not_there},
      {"a mistyped folder from the environment",
       {"status", "../Vorn"},
       {"BTQCFG_DRIVES=D:=" + missing},
       3,
       outside + not_there},
      {"a file for a folder",
       {"--drive", "D:=" + ModuleDir() + "/BTQ.EXE", "check", "D:\\VORN"},
       {},
       3,
       outside + "; the folder " + ModuleDir() + "/BTQ.EXE/ of drive D: is not a folder"},
      // A drive that is not there and holds neither directory changes nothing.
      {"a drive not needed",
       {"--drive", Drive(), "--drive", "E:=" + missing, "status", "D:\\VORN"},
       {},
       1,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = Run(row.arguments, row.environment);
    EXPECT_EQ(run.status, row.status);
    if (row.status == 3) {
      EXPECT_TRUE(IsReasonAndRuntimeError(run.err, row.err, 3)) << run.err;
    } else {
      EXPECT_EQ(run.err, row.err);
    }
    EXPECT_EQ(List(), kOtherModule);
    EXPECT_TRUE(ModuleDirEmpty());
  }
  // The menu names it on the screen before its runtime-error line, before it asks anything.
  PtySession session(ProgramPath(),
                     {.directory = ModuleDir(), .arguments = {"--drive", "D:=" + missing}});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  EXPECT_EQ(session.WaitForExit(), 3);
  EXPECT_NE(session.text().find("\r\nbtqcfg: " + outside + not_there + "\r\nRuntime error"),
            std::string::npos)
      << session.text();
  EXPECT_EQ(List(), kOtherModule);
}

TEST_F(DriveMapE2eTest, AMalformedMapIsAUsageErrorThatNamesIt) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string problem;
  };
  // The problem starts with the source of the bad map, the option or the variable. One bad mapping
  // spoils the whole map, even after a good one, and "d:" counts as the same drive as "D:".
  const Row rows[] = {
      {{"--drive", "D=/srv/bbs", "install", "D:\\VORN"},
       {},
       "--drive: 'D=/srv/bbs' is no drive mapping; give it as D:=FOLDER"},
      {{"--drive", "D:=bbs"},
       {},
       "--drive: the folder of drive D: must be an absolute path, not 'bbs'"},
      {{"--drive", Drive(), "--drive", "d:=/srv", "uninstall", "D:\\VORN"},
       {},
       "--drive: drive D: is given twice"},
      {{"install", "D:\\VORN"},
       {"BTQCFG_DRIVES=" + Drive() + ";E:/srv"},
       "BTQCFG_DRIVES: 'E:/srv' is no drive mapping; give it as D:=FOLDER"},
      {{},
       {"BTQCFG_DRIVES=D:=relative"},  // the menu is not started
       "BTQCFG_DRIVES: the folder of drive D: must be an absolute path, not 'relative'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    const ProgramRun run = Run(row.arguments, row.environment);
    // A malformed map has a status of its own, apart from the 3 of a refused path, and no
    // runtime-error line.
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "btqcfg: " + row.problem + "\nTry 'btqcfg --help' for more information.\n");
    EXPECT_EQ(List(), kOtherModule);
    EXPECT_TRUE(ModuleDirEmpty());
  }
}

TEST_F(DriveMapE2eTest, TheEnvironmentsMapServesUntilTheOptionOverridesIt) {
  ScratchDir elsewhere;
  // D: is deliberately mapped to an unrelated folder here, so the later runs that use D:\VORN can
  // succeed only if the option's map replaces this one.
  const std::string environment =
      "BTQCFG_DRIVES=D:=" + RealDir(elsewhere.path()) + ";E:=" + Folder();
  // The environment's map alone: the module directory lies on E:.
  ProgramRun run = Run({"install", "E:\\VORN"}, {environment});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(List(), std::string(kOtherModule) + "E:\\BTQ\\BTQ.EXE * E:\\VORN\\\r\n" + kTitleLine);
  // The option replaces the whole map: E: is no drive any more, and D: is the folder.
  run = Run({"--drive", Drive(), "uninstall", "E:\\VORN"}, {environment});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(IsReasonAndRuntimeError(run.err, "E:\\VORN: no folder is mapped to drive E:", 3))
      << run.err;
  // The list still holds the entry with E:. Both name the same host directories, but the spelling
  // differs, so a second entry is appended and not reported as already installed.
  run = Run({"--drive", Drive(), "install", "D:\\VORN"}, {environment});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(List(), std::string(kOtherModule) + "E:\\BTQ\\BTQ.EXE * E:\\VORN\\\r\n" + kTitleLine +
                        DosEntry("D:\\VORN\\"));

  // The menu takes the environment's map as well, and the option over it.
  bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  // Both menu runs work on the list just reset, so the second adds its D: entry after the first
  // one's E: entry.
  Outcome outcome = Menu('1', "E:\\VORN", {.directory = "", .environment = {environment}});
  EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
  outcome =
      Menu('1', "D:\\VORN",
           {.directory = "", .environment = {environment}, .arguments = {"--drive", Drive()}});
  EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
  EXPECT_EQ(List(), std::string(kOtherModule) + "E:\\BTQ\\BTQ.EXE * E:\\VORN\\\r\n" + kTitleLine +
                        DosEntry("D:\\VORN\\"));
}

TEST_F(DriveMapE2eTest, TheMapAndTheModuleDirectoryWithoutACommandOpenTheMenuThere) {
  ScratchDir elsewhere;
  // The program starts in a directory that no drive maps, so the menu can get past its check of
  // the module directory only if -C takes effect.
  const Outcome outcome = Menu('1', "D:\\VORN",
                               {.directory = elsewhere.path().string(),
                                .arguments = {"--drive", Drive(), "-C", ModuleDir()}});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
  EXPECT_EQ(List(), kOtherModule + DosEntry("D:\\VORN\\"));
}

TEST_F(DriveMapE2eTest, ConfigureReplacesTheSettingsFileTheModuleReads) {
  // Written under the emulator, the module's settings file may carry a lower-case name.
  bbs_.Write("btq/btq.cfg", "old\r\n");
  std::vector<std::string> configure = SampleSettings().ConfigureCommand();
  configure.insert(configure.begin(), {"--drive", Drive()});
  const ProgramRun run = Run(configure);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Configuration file saved.\n");
  EXPECT_EQ(
      ScratchDir::ListDirectory(ModuleDir()),
      (ScratchDir::Listing{{"BTQ.EXE", kModuleProgram}, {"btq.cfg", SampleSettings().File()}}));
}

TEST_F(DriveMapE2eTest, ConfigureStopsBeforeItsFirstQuestionWhenDosCannotTellTheSettingsFile) {
  // Two names that DOS takes for one: the module could open either.
  bbs_.Write("btq/BTQ.CFG", "upper\r\n");
  bbs_.Write("btq/btq.cfg", "lower\r\n");
  const ScratchDir::Listing before = ScratchDir::ListDirectory(ModuleDir());
  PtySession session(ProgramPath(), {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 3);
  const std::string& text = session.text();
  EXPECT_EQ(text.find(SampleSettings().Answers().front().prompt), std::string::npos) << text;
  EXPECT_NE(text.find("Pick one -> \r\nbtqcfg: " + ModuleDir() +
                      "/BTQ.CFG: the game cannot tell 'BTQ.CFG' from 'btq.cfg'\r\n"
                      "Runtime error 003 at "),
            std::string::npos)
      << text;
  EXPECT_TRUE(EndsWithRuntimeError(text, 3)) << text;
  EXPECT_EQ(ScratchDir::ListDirectory(ModuleDir()), before);
}

TEST_F(DriveMapE2eTest, ASettingsFileTooLongForDosIsRefusedBeforeItIsRead) {
  // A module directory whose DOS form has 73 characters: "BTQ.CFG" in it has 80, one more than
  // DOS takes. Whatever the settings file holds, or whether it is there, the module could not
  // open it; only a usage error of the command line comes first.
  std::string dos = "D:\\";
  std::string host = Folder();
  for (char letter = 'A'; dos.size() < 73; ++letter) {
    const std::size_t size = std::min<std::size_t>(8, 73 - dos.size() - 1);
    dos += std::string(size, letter) + "\\";
    host += std::string(size, letter) + "/";
    mkdir(host.c_str(), 0755);
  }
  ASSERT_EQ(dos.size(), 73u);
  std::ofstream(host + "BTQ.EXE") << kModuleProgram;
  const std::string too_long =
      "btqcfg: " + host +
      ": the full DOS name of BTQ.CFG here has 80 characters, more than the "
      "79 DOS takes";
  struct Row {
    const char* name;
    const char* settings;  // nullptr: no BTQ.CFG
    std::vector<std::string> arguments;
    int status;
    std::string err;  // its first line
  };
  const Row rows[] = {
      {"show without BTQ.CFG", nullptr, {"show"}, 3, too_long},
      {"show of a BTQ.CFG not as written", "x\r\n", {"show"}, 3, too_long},
      {"show of a good BTQ.CFG", "B\r\nS\r\n25\r\n0\r\nG\r\n", {"show"}, 3, too_long},
      {"a partial configure without BTQ.CFG",
       nullptr,
       {"configure", "--max-turns", "9"},
       3,
       too_long},
      {"a partial configure of a BTQ.CFG not as written",
       "x\r\n",
       {"configure", "--max-turns", "9"},
       3,
       too_long},
      {"a usage error first",
       nullptr,
       {"configure", "--max-turns", "nine"},
       64,
       "btqcfg: --max-turns takes a whole number from 1 to 32767, not 'nine'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(host + "BTQ.CFG");
    if (row.settings != nullptr) std::ofstream(host + "BTQ.CFG") << row.settings;
    std::vector<std::string> arguments = {"--drive", Drive()};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProgramRun run = RunProgram(ProgramPath(), arguments, host);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.err) << run.err;
    EXPECT_EQ(std::filesystem::exists(host + "BTQ.CFG"), row.settings != nullptr);
    if (row.settings != nullptr) {
      EXPECT_EQ(ScratchDir::ReadFile(host + "BTQ.CFG"), row.settings);
    }
  }
}

TEST_F(DriveMapE2eTest, CheckSpellsOutTheControlCharactersOfTheListOneReportALine) {
  // Bytes of the list in check's words: an ESC sequence would reach the terminal, an LF would
  // split a report in two.
  bbs_.Write(
      "Vorn/3rdparty.dat",
      "D:\\MODS\\\x1b[2JX.EXE * D:\\VORN\\\r\n`0X\r\nD:\\MODS\\B\nC.EXE * D:\\VORN\\\r\n`0B\a\r\n");
  const std::string lf_words =
      "a bare LF, which the game reads as a character of the line and other readers may take "
      "for a line end";
  ProgramRun run = Run({"--drive", Drive(), "check", "D:\\VORN"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "3rdparty.dat:1: the program 'D:\\MODS\\\\x1B[2JX.EXE' is not found through the drive "
            "map\n"
            "3rdparty.dat:3: " +
                lf_words +
                "\n"
                "3rdparty.dat:3: the program 'D:\\MODS\\B\\nC.EXE' is not found through the drive "
                "map\n");
  EXPECT_EQ(run.err, "");
  // JSON keeps the bytes, escaped as JSON escapes them.
  run = Run({"--drive", Drive(), "check", "--json", "D:\\VORN"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.out.find("{\"line\":1,\"text\":\"the program 'D:\\\\MODS\\\\\\u001b[2JX.EXE' is not "
                   "found through the drive map\"}"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"line\":3,\"text\":\"the program 'D:\\\\MODS\\\\B\\u000aC.EXE' is not "
                         "found through the drive map\"}"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace btq::testing
