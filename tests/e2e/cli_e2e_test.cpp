#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"

namespace btq::testing {
namespace {

constexpr char kTryHelp[] = "Try 'btqcfg --help' for more information.\n";
constexpr char kTitleLine[] = "`0Beyond The Quarry\r\n";
constexpr char kNightOwl[] = "Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n";

std::string RealDir(const std::filesystem::path& path) {
  return std::filesystem::canonical(path).string() + "/";
}

// Whether `out` is exactly the runtime-error line of `error`, as a plain line.
bool IsRuntimeErrorLine(const std::string& out, int error) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", error);
  return std::regex_match(
      out, std::regex(std::string("Runtime error ") + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"));
}

// Checks that `run` was a usage error that named `problem`, with nothing on standard output.
void ExpectUsageError(const ProgramRun& run, const std::string& problem) {
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "btqcfg: " + problem + "\n" + kTryHelp);
}

class CommandLineE2eTest : public ::testing::Test {
 protected:
  // Runs the program with `arguments` from the module directory.
  ProgramRun Run(const std::vector<std::string>& arguments) const {
    return RunProgram(ProgramPath(), arguments, program_dir_.path().string());
  }

  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string Entry() const {
    return RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() + "\r\n" + kTitleLine;
  }
  std::string List() const { return game_dir_.Read("3rdparty.dat"); }

  static std::vector<std::string> Configure(const std::string& bbs_name, const std::string& turns) {
    return {"configure",   "--bbs-name", bbs_name,        "--pawn-shop-owner", "Sal",
            "--max-turns", turns,        "--ghetto-name", "Eastside"};
  }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
};

TEST_F(CommandLineE2eTest, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = Run({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: btqcfg\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("btqcfg [-C DIR] install GAME_DIR\n"), std::string::npos);
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  const ProgramRun run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("btqcfg ") + BTQCFG_VERSION +
                         "\nCopyright (C) 2026 the btqcfg authors\n"
                         "License MIT: <https://opensource.org/licenses/MIT>.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
}

TEST_F(CommandLineE2eTest, HelpAndVersionThatCannotBeWrittenAre1WithTheErrorOnStandardError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    // The shell puts the full device in place of standard output, then becomes the program.
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", ProgramPath(), option},
                   program_dir_.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "btqcfg: write error: No space left on device\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
}

TEST_F(CommandLineE2eTest, BadUsageIs64WithTheProblemOnStandardError) {
  struct Row {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const Row rows[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"install"}, "install needs the game directory"},
      {{"uninstall", "/a", "/b"}, "unexpected argument '/b'"},
      {{"-C"}, "option '-C' needs a value"},
      {{"configure", "--bbs-name", "B"}, "configure needs the option '--pawn-shop-owner'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    ExpectUsageError(Run(row.arguments), row.problem);
  }
  EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
}

TEST_F(CommandLineE2eTest, InstallAndUninstallReportAndEndWithTheirStatus) {
  struct Row {
    const char* command;
    bool list_there;
    std::string list_before;
    int status;
    std::string out;
    std::string list_after;
  };
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const Row rows[] = {
      {"install", true, other, 0, "Beyond the quarry is now installed!\n", other + Entry()},
      {"install", true, other + Entry(), 0, "Beyond the Quarry is already installed!\n",
       other + Entry()},
      {"install", false, "", 1, "3rdplayer.dat file NOT found, igm NOT installed!\n", ""},
      {"uninstall", true, other + Entry() + "LAST.EXE\r\n", 0,
       "Beyond the Quarry has been removed!\n", other + "LAST.EXE\r\n"},
      {"uninstall", true, other, 0, "Beyond the quarry was not installed!\n", other},
      {"uninstall", false, "", 1, "3rdparty.dat file NOT found in that path, function aborted!\n",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + ": " + row.out);
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    if (row.list_there) game_dir_.Write("3rdparty.dat", row.list_before);
    const ProgramRun run = Run({row.command, GameDir()});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(game_dir_.Exists("3rdparty.dat"), row.list_there);
    if (row.list_there) {
      EXPECT_EQ(List(), row.list_after);
    }
    EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
  }
}

TEST_F(CommandLineE2eTest, GameDirWithoutSeparatorGivesTheMenusEntry) {
  game_dir_.Write("3rdparty.dat", "");
  std::string typed = GameDir();
  typed.pop_back();
  EXPECT_EQ(Run({"install", typed}).status, 0);
  EXPECT_EQ(List(), Entry());
  EXPECT_EQ(Run({"uninstall", typed}).out, "Beyond the Quarry has been removed!\n");
  EXPECT_EQ(List(), "");
}

TEST_F(CommandLineE2eTest, InstallOnAFullDiskIs101AndLeavesTheList) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  // A list that ends 20 bytes short of a block: the start of the entry fits, the rest does not,
  // and what fitted must be taken out again.
  const std::string list = std::string(4096 - 22, 'x') + "\r\n";
  mount.dir().Write("3rdparty.dat", list);
  {
    std::ofstream filler(mount.dir().File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const ProgramRun run = Run({"install", RealDir(mount.dir().path())});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(IsRuntimeErrorLine(run.out, 101)) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(mount.dir().Read("3rdparty.dat"), list);
}

TEST_F(CommandLineE2eTest, ConfigureWritesTheSettingsWithoutAsking) {
  const ProgramRun run = Run(Configure("Night Owl BBS", "25"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Configuration file saved.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kNightOwl);
  // Saving again replaces the file; a value in hexadecimal is read as at the prompt.
  EXPECT_EQ(Run(Configure("Other", "$1F")).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), "Other\r\nSal\r\n31\r\n0\r\nEastside\r\n");
  EXPECT_EQ(ScratchDir::ListDirectory(program_dir_.path().string()).size(), 1u);
}

TEST_F(CommandLineE2eTest, BadSettingsAre64AndWriteNothing) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string problem;
  };
  const std::string turns = "--max-turns takes a whole number from 1 to 32767, not ";
  const Row rows[] = {
      {"0 turns", Configure("B", "0"), turns + "'0'"},
      {"70000 turns", Configure("B", "70000"), turns + "'70000'"},
      {"abc turns", Configure("B", "abc"), turns + "'abc'"},
      {"127-character name", Configure(std::string(127, 'n'), "25"),
       "--bbs-name takes at most 126 bytes, not 127"},
      {"escape sequence in a name", Configure("B\x1b[2J", "25"),
       "--bbs-name must not hold control characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectUsageError(Run(row.arguments), row.problem);
    EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
  }
  // An earlier file is left as it was.
  program_dir_.Write("BTQ.CFG", kNightOwl);
  EXPECT_EQ(Run(Configure("B", "0")).status, 64);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kNightOwl);
}

TEST_F(CommandLineE2eTest, ModuleDirActsAsIfRunFromThere) {
  ScratchDir elsewhere;
  game_dir_.Write("3rdparty.dat", "");
  const std::string module_dir = program_dir_.path().string();
  // The game directory relative to the module directory, as typed there at the prompt.
  const std::string relative_game_dir = "../" + game_dir_.path().filename().string() + "/";
  struct Row {
    std::vector<std::string> arguments;
    std::string out;
  };
  const Row rows[] = {
      {{"-C", module_dir, "install", relative_game_dir}, "Beyond the quarry is now installed!\n"},
      {{"--module-dir", module_dir, "install", relative_game_dir},
       "Beyond the Quarry is already installed!\n"},
      {{"--module-dir=" + module_dir, "uninstall", relative_game_dir},
       "Beyond the Quarry has been removed!\n"},
      {{"-C", module_dir, "install", relative_game_dir}, "Beyond the quarry is now installed!\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments[2]);
    const ProgramRun run = RunProgram(ProgramPath(), row.arguments, elsewhere.path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, row.out);
  }
  EXPECT_EQ(List(),
            RealDir(program_dir_.path()) + "BTQ.EXE * " + relative_game_dir + "\r\n" + kTitleLine);
  std::vector<std::string> configure = Configure("Night Owl BBS", "25");
  configure.insert(configure.begin(), {"-C", module_dir});
  EXPECT_EQ(RunProgram(ProgramPath(), configure, elsewhere.path().string()).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kNightOwl);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(CommandLineE2eTest, BreakDuringACommandIsNoticedBeforeTheReport) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed or may not trace processes here (no ptrace)";
  }
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    const char* call;    // the call at which the signal comes
    const char* signal;  // as strace names it
  };
  const Row rows[] = {
      {"SIGTERM while install syncs the list", {"install", GameDir()}, "fsync", "SIGTERM"},
      {"SIGINT while install syncs the list", {"install", GameDir()}, "fsync", "SIGINT"},
      {"SIGTERM while uninstall renames the copy", {"uninstall", GameDir()}, "rename", "SIGTERM"},
      {"SIGHUP while configure renames the settings", Configure("Night Owl BBS", "25"), "rename",
       "SIGHUP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.arguments[0] == "uninstall" ? Entry() : "");
    std::filesystem::remove(program_dir_.File("BTQ.CFG"));
    std::vector<std::string> traced = {
        "-f", "-qq",
        "-o", "/dev/null",
        "-e", std::string("inject=") + row.call + ":signal=" + row.signal + ":when=1",
        "--", ProgramPath()};
    traced.insert(traced.end(), row.arguments.begin(), row.arguments.end());
    // LeakSanitizer cannot work under a tracer.
    const ProgramRun run = RunProgram("/usr/bin/strace", traced, program_dir_.path().string(),
                                      {"ASAN_OPTIONS=detect_leaks=0"});
    // The command is never cut off halfway: it finishes, and the break takes the place of its
    // report.
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(run.out, "^C\n");
    if (row.arguments[0] == "configure") {
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kNightOwl);
    } else {
      EXPECT_EQ(List(), row.arguments[0] == "install" ? Entry() : "");
    }
  }
}

TEST_F(CommandLineE2eTest, ClosedOutputNeverReachesTheFiles) {
  // With standard output and error closed, the list and the settings file could be opened on
  // their descriptors and get the report lines.
  const std::string other = "SOME.EXE\r\n";
  game_dir_.Write("3rdparty.dat", other);
  const std::vector<std::vector<std::string>> commands = {
      {"install", GameDir()}, Configure("Night Owl BBS", "25"), {"uninstall", GameDir()}};
  const std::string after[] = {other + Entry(), other + Entry(), other};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i][0]);
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >&- 2>&-", ProgramPath()};
    shell.insert(shell.end(), commands[i].begin(), commands[i].end());
    EXPECT_EQ(RunProgram("/bin/sh", shell, program_dir_.path().string()).status, 0);
    EXPECT_EQ(List(), after[i]);
  }
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kNightOwl);
}

TEST_F(CommandLineE2eTest, MissingModuleDirIsRuntimeError3) {
  const ProgramRun run = Run({"-C", program_dir_.File("gone"), "install", GameDir()});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(IsRuntimeErrorLine(run.out, 3)) << run.out;
}

}  // namespace
}  // namespace btq::testing
