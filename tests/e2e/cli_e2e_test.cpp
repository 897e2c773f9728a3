#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

constexpr char kTryHelp[] = "Try 'btqcfg --help' for more information.\n";
const std::string kSample = SampleSettings().File();
constexpr char kModuleProgram[] = "MZ";

// The names in a directory.
std::set<std::string> Names(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
const std::set<std::string> kOnlyTheProgram = {"BTQ.EXE"};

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

// Checks that `run` stopped with runtime error `error` after the line "btqcfg: " + `named` (the
// file and the cause), both on standard error, and wrote nothing on standard output.
void ExpectStop(const ProgramRun& run, int error, const std::string& named) {
  EXPECT_EQ(run.status, error);
  EXPECT_EQ(run.out, "");
  const std::string first = "btqcfg: " + named + "\n";
  EXPECT_EQ(run.err.substr(0, first.size()), first) << run.err;
  EXPECT_TRUE(run.err.size() > first.size() &&
              IsRuntimeErrorLine(run.err.substr(first.size()), error))
      << run.err;
}

// Checks that `run` was a usage error that named `problem`, with nothing on standard output.
void ExpectUsageError(const ProgramRun& run, const std::string& problem) {
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "btqcfg: " + problem + "\n" + kTryHelp);
}

class CommandLineE2eTest : public ::testing::Test {
 protected:
  // The module directory holds the module's program, as the scripted commands require.
  CommandLineE2eTest() { program_dir_.Write("BTQ.EXE", kModuleProgram); }

  // Runs the program with `arguments` from the module directory.
  ProgramRun Run(const std::vector<std::string>& arguments) const {
    return RunProgram(ProgramPath(), arguments, program_dir_.path().string());
  }

  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string Entry() const {
    return RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() + "\r\n" + kTitleLine;
  }
  std::string List() const { return game_dir_.Read("3rdparty.dat"); }

  // configure with every setting: the sample's, but for the name of the BBS and the turns.
  static std::vector<std::string> Configure(const std::string& bbs_name, const std::string& turns) {
    return SampleSettings()
        .With(&SettingsRecord::BbsName, bbs_name)
        .With(&SettingsRecord::MaxTurns, turns)
        .ConfigureCommand();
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
    EXPECT_NE(run.out.find("btqcfg [-C DIR] install [--force] [--wait[=SECONDS]] [--dry-run]\n"
                           "                 [--in-place] [--json] GAME_DIR\n"),
              std::string::npos);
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
  EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
}

// Help and version that cannot be written end with 1, the cause on standard error. Taken by a
// reader that leaves after their first line, as `| head -1` in a script with pipefail, they end
// with 0: they go out in one write, so that no later write can find the reader gone.
TEST_F(CommandLineE2eTest, HelpAndVersionThatCannotBeWrittenAre1WithTheErrorOnStandardError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const std::string full = "No space left on device";
  // strace holds back every write after the first, so that the reader has surely gone by then,
  // where the program would write more than once; without strace the rows run unheld.
  const bool held = StraceCanTrace();
  if (!held) std::printf("strace cannot trace here: the rows with head run unheld\n");
  const std::string hold =
      held ? "strace -f -qq -o /dev/null -e trace=write -e inject=write:delay_enter=200000:when=2+ "
           : "";
  struct Row {
    std::string option;
    std::string shell;  // how bash runs the program ("$0") with the option ("$1")
    int status;
    std::string out;
    std::string err;
  };
  const Row rows[] = {
      {"--help", "exec \"$0\" \"$1\" >/dev/full", 1, "", "btqcfg: write error: " + full + "\n"},
      {"-h", "exec \"$0\" \"$1\" >/dev/full", 1, "", "btqcfg: write error: " + full + "\n"},
      {"--version", "exec \"$0\" \"$1\" >/dev/full", 1, "", "btqcfg: write error: " + full + "\n"},
      {"--version", "set -o pipefail; " + hold + "\"$0\" \"$1\" | head -1", 0,
       std::string("btqcfg ") + BTQCFG_VERSION + "\n", ""},
      {"--help", "set -o pipefail; " + hold + "\"$0\" \"$1\" | head -1", 0, "Usage: btqcfg\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option + ": " + row.shell);
    // LeakSanitizer cannot work under a tracer.
    const ProgramRun run =
        RunProgram("/bin/bash", {"-c", row.shell, ProgramPath(), row.option},
                   program_dir_.path().string(), {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
  EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
}

// A report line that cannot be written fails the run with 74 (EX_IOERR), the cause on standard
// error, while the command's work stands: a list or settings file replaced stays replaced.
TEST_F(CommandLineE2eTest, AReportThatCannotBeWrittenIs74AndTheWorkStands) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  struct Row {
    std::vector<std::string> arguments;
    std::string list_before;
    std::string list_after;
    std::string settings_after;
  };
  const Row rows[] = {
      {{"install", GameDir()}, other, other + Entry(), kSample},
      {{"uninstall", GameDir()}, other + Entry(), other, kSample},
      {{"status", GameDir()}, other + Entry(), other + Entry(), kSample},
      {{"status", GameDir()}, other, other, kSample},
      {{"show"}, other, other, kSample},
      {{"configure", "--max-turns", "26"},
       other,
       other,
       SampleSettings().With(&SettingsRecord::MaxTurns, "26").File()},
  };
  struct Sink {
    const char* name;
    OutputTo output;
    std::string shell;  // how the shell sets standard output up before it becomes the program
    std::string reason;
  };
  const Sink sinks[] = {
      {"a full disk", OutputTo::kCaptured, "exec \"$0\" \"$@\" >/dev/full",
       "No space left on device"},
      {"a closed pipe", OutputTo::kClosedPipe, "exec \"$0\" \"$@\"", "Broken pipe"},
  };
  for (const Sink& sink : sinks) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(sink.name) + ": " + row.arguments[0]);
      game_dir_.Write("3rdparty.dat", row.list_before);
      program_dir_.Write("BTQ.CFG", kSample);
      std::vector<std::string> shell = {"-c", sink.shell, ProgramPath()};
      shell.insert(shell.end(), row.arguments.begin(), row.arguments.end());
      const ProgramRun run =
          RunProgram("/bin/sh", shell, program_dir_.path().string(), {}, sink.output);
      EXPECT_EQ(run.status, 74);
      EXPECT_EQ(run.err, "btqcfg: write error: " + sink.reason + "\n");
      EXPECT_EQ(List(), row.list_after);
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), row.settings_after);
    }
  }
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
      {{"configure", "--bbs-name", "B"},
       "without a settings file configure needs all four options; '--pawn-shop-owner', "
       "'--max-turns', '--ghetto-name' not given"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    ExpectUsageError(Run(row.arguments), row.problem);
  }
  EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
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
      {"install", true, other, 0, OutLine(kInstalled), other + Entry()},
      {"install", true, other + Entry(), 0, OutLine(kAlreadyInstalled), other + Entry()},
      {"install", false, "", 1, OutLine(kInstallNoList), ""},
      {"uninstall", true, other + Entry() + "LAST.EXE\r\n", 0, OutLine(kRemoved),
       other + "LAST.EXE\r\n"},
      {"uninstall", true, other, 0, OutLine(kNotInstalled), other},
      {"uninstall", false, "", 1, OutLine(kUninstallNoList), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + ": " + row.out);
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    if (row.list_there) game_dir_.Write("3rdparty.dat", row.list_before);
    const ProgramRun run = Run({row.command, GameDir()});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    // A missing list is a refusal: named on standard error beside the report.
    EXPECT_EQ(run.err,
              row.list_there ? "" : "btqcfg: " + GameDir() + "3rdparty.dat: no such file\n");
    EXPECT_EQ(game_dir_.Exists("3rdparty.dat"), row.list_there);
    if (row.list_there) {
      EXPECT_EQ(List(), row.list_after);
    }
    EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
  }
}

TEST_F(CommandLineE2eTest, CheckReportsTheListAsTheGameReadsItAndWritesNothing) {
  struct Row {
    const char* name;
    bool list_there;
    std::string list;
    int status;
    std::string out;
  };
  const std::string other = "SOME.EXE * X\r\n`0Some Module\r\n";
  const Row rows[] = {
      {"in step", true, other + Entry(), 0, ""},
      {"a missing list", false, "", 1, "3rdparty.dat file NOT found in that path.\n"},
      {"the entry twice after a bare LF", true, other + Entry() + "A.EXE\n`0A\r\n" + Entry(), 1,
       "3rdparty.dat:5: a bare LF, which the game reads as a character of the line and other "
       "readers may take for a line end\n"
       "3rdparty.dat:5: a line that is no command line before one that is: the entries are out "
       "of step from here\n"
       "3rdparty.dat:7: a command line without a title line after it\n"},
      {"the entry again, in step", true, other + Entry() + Entry(), 1,
       "3rdparty.dat:5: another entry of this module; the first is on line 3\n"},
  };
  // It does not look for the module's program.
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    if (row.list_there) game_dir_.Write("3rdparty.dat", row.list);
    const ProgramRun run = Run({"check", GameDir()});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    // A missing list is named on standard error, as status names it.
    EXPECT_EQ(run.err,
              row.list_there ? "" : "btqcfg: " + GameDir() + "3rdparty.dat: no such file\n");
    if (row.list_there) {
      EXPECT_EQ(List(), row.list);
    }
    EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
  }
}

TEST_F(CommandLineE2eTest, AMissingListIsNamedSoThatTheUserSeesWhatToDo) {
  const std::string here = RealDir(program_dir_.path());
  const std::string no_such_file = "no such file";
  const std::string dos_path =
      "no such file; the game directory looks like a DOS path: give the emulator's drives with "
      "--drive D:=FOLDER or --dosbox-conf FILE";
  std::string spaced = GameDir();
  spaced.back() = ' ';
  struct Row {
    const char* name;
    std::string typed;
    std::string named;  // the list, as the line names it
    std::string reason;
  };
  const Row rows[] = {
      {"a host path", GameDir(), GameDir() + "3rdparty.dat", no_such_file},
      // Without a drive map the game's name of a folder is one under the module directory.
      {"a DOS path", "C:\\BBS\\VORN", here + "C:\\BBS\\VORN/3rdparty.dat", dos_path},
      {"a relative DOS path", "..\\vorn", here + "..\\vorn/3rdparty.dat", dos_path},
      {"a drive-relative DOS path", "c:vorn", here + "c:vorn/3rdparty.dat", dos_path},
      // A space at the end of a folder's name would not show.
      {"a trailing space", spaced, "'" + spaced + "/3rdparty.dat'", no_such_file},
      {"a space within", GameDir() + "Vorn Game", GameDir() + "Vorn Game/3rdparty.dat",
       no_such_file},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* command : {"install", "uninstall", "status", "check"}) {
      SCOPED_TRACE(command);
      const ProgramRun run = Run({command, row.typed});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "btqcfg: " + row.named + ": " + row.reason + "\n");
    }
    // The JSON's reason is the words of that line.
    const ProgramRun json = Run({"status", "--json", row.typed});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find(",\"reason\":\"" + row.reason + "\"}}\n"), std::string::npos)
        << json.out;
    EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
  }
}

TEST_F(CommandLineE2eTest, GameDirWithoutSeparatorGivesTheMenusEntry) {
  game_dir_.Write("3rdparty.dat", "");
  std::string typed = GameDir();
  typed.pop_back();
  EXPECT_EQ(Run({"install", typed}).status, 0);
  EXPECT_EQ(List(), Entry());
  EXPECT_EQ(Run({"uninstall", typed}).out, OutLine(kRemoved));
  EXPECT_EQ(List(), "");
}

TEST_F(CommandLineE2eTest, AnEntryTheGameWouldReadOutOfStepIs65WithTheLineAndNothingWritten) {
  // Lines ended by a bare LF: one line for the game, which would take the entry for its title.
  const std::string list = "SOME.EXE\n`0Some Module\n";
  const std::string why =
      "line 1: a bare LF, which the game reads as a character of the line and other readers may "
      "take for a line end; end every line with CR LF, as unix2dos does, then install again";
  const std::string refused = "Entry would be read out of step, igm NOT installed!";
  game_dir_.Write("3rdparty.dat", list);
  for (const char* dry_run : {"", "--dry-run"}) {
    SCOPED_TRACE(dry_run);
    std::vector<std::string> arguments = {"install", GameDir()};
    if (*dry_run != '\0') arguments.push_back(dry_run);
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.out, std::string(*dry_run != '\0' ? "dry run: " : "") + refused + "\n");
    EXPECT_EQ(run.err, "btqcfg: " + GameDir() + "3rdparty.dat: " + why + "\n");
    EXPECT_EQ(List(), list);
    EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
  }
  const ProgramRun json = Run({"install", "--json", GameDir()});
  EXPECT_EQ(json.status, 65);
  EXPECT_NE(json.out.find("\"changed\":false,\"outcome\":\"list-out-of-step\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"error\":{\"code\":65,\"path\":\"" + GameDir() +
                          "3rdparty.dat\",\"reason\":\"" + why + "\"}}"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("\"before\""), std::string::npos) << json.out;
  EXPECT_EQ(List(), list);
  // Empty lines at the end go, and the entry follows the last pair.
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n\r\n\r\n");
  const ProgramRun installed = Run({"install", GameDir()});
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(List(), "SOME.EXE\r\n`0Some Module\r\n" + Entry());
}

TEST_F(CommandLineE2eTest, InstallOnAFullDiskIs101AndLeavesTheList) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  // A list that ends 20 bytes short of a block, on a disk with no room left: the copy with the
  // entry, beside the list, cannot be written.
  const std::string list = "A.EXE\r\n" + std::string(4096 - 29, 'x') + "\r\n";
  mount.dir().Write("3rdparty.dat", list);
  {
    std::ofstream filler(mount.dir().File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const ProgramRun run = Run({"install", RealDir(mount.dir().path())});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(std::regex_search(run.err, std::regex("^btqcfg: " + RealDir(mount.dir().path()) +
                                                    "BTQ[0-9A-F]{5}\\.TMP: no space left\n")))
      << run.err;
  EXPECT_EQ(mount.dir().Read("3rdparty.dat"), list);
  EXPECT_EQ(Names(mount.dir().path()), (std::set<std::string>{"3rdparty.dat", "filler"}));
}

TEST_F(CommandLineE2eTest, ConfigureWritesTheSettingsWithoutAsking) {
  const ProgramRun run = Run(SampleSettings().ConfigureCommand());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, OutLine(kSavedLine));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
  // Saving again replaces the file; a value in hexadecimal is read as at the prompt.
  EXPECT_EQ(Run(Configure("Other", "$1F")).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), SampleSettings()
                                              .With(&SettingsRecord::BbsName, "Other")
                                              .With(&SettingsRecord::MaxTurns, "31")
                                              .File());
  EXPECT_EQ(Names(program_dir_.path()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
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
    EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
  }
  // An earlier file is left as it was.
  program_dir_.Write("BTQ.CFG", kSample);
  EXPECT_EQ(Run(Configure("B", "0")).status, 64);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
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
      {{"-C", module_dir, "install", relative_game_dir}, OutLine(kInstalled)},
      {{"--module-dir", module_dir, "install", relative_game_dir}, OutLine(kAlreadyInstalled)},
      {{"--module-dir=" + module_dir, "uninstall", relative_game_dir}, OutLine(kRemoved)},
      {{"-C", module_dir, "install", relative_game_dir}, OutLine(kInstalled)},
      // The directory attached, as GNU tools take it.
      {{"-C" + module_dir, "uninstall", relative_game_dir}, OutLine(kRemoved)},
      {{"-C" + module_dir, "install", relative_game_dir}, OutLine(kInstalled)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments[1]);
    const ProgramRun run = RunProgram(ProgramPath(), row.arguments, elsewhere.path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, row.out);
  }
  // The game directory is named in its one absolute spelling.
  EXPECT_EQ(List(), Entry());
  std::vector<std::string> configure = SampleSettings().ConfigureCommand();
  configure.insert(configure.begin(), {"-C", module_dir});
  EXPECT_EQ(RunProgram(ProgramPath(), configure, elsewhere.path().string()).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// A rename as strace sees it: where the system has no rename call (arm64), or under an
// emulator, it is renameat or renameat2. strace passes over a name the system lacks ("?").
constexpr char kRenameCalls[] = "rename,?renameat,?renameat2";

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
      {"SIGTERM while uninstall renames the copy",
       {"uninstall", GameDir()},
       kRenameCalls,
       "SIGTERM"},
      {"SIGHUP while configure renames the settings", SampleSettings().ConfigureCommand(),
       kRenameCalls, "SIGHUP"},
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
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "^C\n");
    if (row.arguments[0] == "configure") {
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
    } else {
      EXPECT_EQ(List(), row.arguments[0] == "install" ? Entry() : "");
    }
  }
}

TEST_F(CommandLineE2eTest, ClosedOutputNeverReachesTheFiles) {
  // With standard output and error closed, the list and the settings file could be opened on
  // their descriptors and get the report lines.
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  game_dir_.Write("3rdparty.dat", other);
  const std::vector<std::vector<std::string>> commands = {
      {"install", GameDir()}, SampleSettings().ConfigureCommand(), {"uninstall", GameDir()}};
  const std::string after[] = {other + Entry(), other + Entry(), other};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i][0]);
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >&- 2>&-", ProgramPath()};
    shell.insert(shell.end(), commands[i].begin(), commands[i].end());
    EXPECT_EQ(RunProgram("/bin/sh", shell, program_dir_.path().string()).status, 0);
    EXPECT_EQ(List(), after[i]);
  }
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
}

TEST_F(CommandLineE2eTest, MissingModuleDirIsRuntimeError3) {
  const ProgramRun run = Run({"-C", program_dir_.File("gone"), "install", GameDir()});
  ExpectStop(run, 3, program_dir_.File("gone") + "/: no such file or directory");
}

// Which file a name is, and when its data last changed: the same stamp means it was not
// rewritten.
std::pair<ino_t, std::int64_t> Stamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {0, 0};
  return {info.st_ino,
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

TEST_F(CommandLineE2eTest, StatusTellsWhetherTheEntryIsThere) {
  const std::string no_list = OutLine(kStatusNoList);
  const std::string not_installed = OutLine(kStatusNotInstalled);
  const std::string installed = OutLine(kStatusInstalled);
  const std::string list = game_dir_.File("3rdparty.dat");
  struct Row {
    const char* name;
    std::vector<std::string> before;  // the command run first; empty for none
    int status;
    std::string out;
  };
  const Row rows[] = {
      {"no list", {}, 1, no_list},
      {"a list without the entry", {}, 1, not_installed},
      {"after install", {"install", GameDir()}, 0, installed},
      {"after install again", {"install", GameDir()}, 0, installed},
      {"after uninstall", {"uninstall", GameDir()}, 1, not_installed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.out != no_list && !game_dir_.Exists("3rdparty.dat")) {
      game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
    }
    if (!row.before.empty()) {
      ASSERT_EQ(Run(row.before).status, 0);
    }
    const std::string before = game_dir_.Exists("3rdparty.dat") ? List() : "";
    const auto stamp = Stamp(list);
    const ProgramRun run = Run({"status", GameDir()});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    // "Not installed" is an answer; a missing list is a refusal, named on standard error.
    EXPECT_EQ(run.err, row.out == no_list ? "btqcfg: " + list + ": no such file\n" : "");
    // Nothing is written.
    EXPECT_EQ(Stamp(list), stamp);
    if (row.out != no_list) {
      EXPECT_EQ(List(), before);
    }
    EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
  }
}

TEST_F(CommandLineE2eTest, OneGameDirectoryIsOneEntryHoweverItIsTyped) {
  game_dir_.Write("3rdparty.dat", "");
  const std::string name = game_dir_.path().filename().string();
  const std::string absolute = RealDir(game_dir_.path());  // ends with '/'
  // The same directory, typed in other forms, from the module directory.
  const std::string doubled_and_dot =
      absolute.substr(0, absolute.rfind('/', absolute.size() - 2)) + "//" + name + "/.";
  const std::string relative = "../" + name;
  const std::string dotted = "./../" + name + "/./";
  ASSERT_EQ(Run({"install", doubled_and_dot}).out, OutLine(kInstalled));
  EXPECT_EQ(List(), Entry());
  for (const std::string& typed : {relative, dotted, absolute}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Run({"install", typed}).out, OutLine(kAlreadyInstalled));
    EXPECT_EQ(Run({"status", typed}).status, 0);
  }
  EXPECT_EQ(List(), Entry());
  EXPECT_EQ(Run({"uninstall", relative}).out, OutLine(kRemoved));
  EXPECT_EQ(List(), "");
  // The entry keeps the name a link gives the directory, and is found through any other name.
  ScratchDir links;
  const std::filesystem::path link = links.path() / "vorn";
  std::filesystem::create_directory_symlink(game_dir_.path(), link);
  EXPECT_EQ(Run({"install", link.string() + "//"}).status, 0);
  const std::string through_link = RealDir(program_dir_.path()) + "BTQ.EXE * " +
                                   RealDir(links.path()) + "vorn/\r\n" + kTitleLine;
  EXPECT_EQ(List(), through_link);
  for (const std::string& typed : {relative, absolute}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Run({"install", typed}).out, OutLine(kAlreadyInstalled));
  }
  EXPECT_EQ(List(), through_link);
  EXPECT_EQ(Run({"uninstall", absolute}).out, OutLine(kRemoved));
  EXPECT_EQ(List(), "");
}

TEST_F(CommandLineE2eTest, TheMenusEntryForARelativeDirectoryIsFoundByEveryCommand) {
  const std::string other = "SOME.EXE * X\r\n`0Some Module\r\n";
  game_dir_.Write("3rdparty.dat", other);
  // As the menu writes it for the directory typed from the module directory.
  const std::string relative = "../" + game_dir_.path().filename().string();
  const Outcome menu =
      RunCommand('1', kInstallPrompt, relative, {.directory = program_dir_.path().string()});
  ASSERT_EQ(menu.status, 0) << menu.text;
  const std::string command = RealDir(program_dir_.path()) + "BTQ.EXE * " + relative + "/";
  const std::string menus_entry = command + "\r\n" + kTitleLine;
  ASSERT_EQ(List(), other + menus_entry);

  // status says which spelling it found, on standard error and as the JSON's entry.
  ProgramRun run = Run({"status", GameDir()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, OutLine(kStatusInstalled));
  const std::string found =
      "btqcfg: " + GameDir() + "3rdparty.dat: line 3: the entry is spelt '" + command + "'\n";
  EXPECT_EQ(run.err, found);
  run = Run({"status", "--json", GameDir()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"command\":\"status\",\"changed\":false,\"outcome\":\"installed-found\","
            "\"game_dir\":\"" +
                GameDir() + "\",\"entry\":[\"" + command + "\",\"`0Beyond The Quarry\"]}\n");
  EXPECT_EQ(run.err, found);
  // However the directory is given.
  run = Run({"status", relative});
  EXPECT_EQ(run.err, found);

  EXPECT_EQ(Run({"install", GameDir()}).out, OutLine(kAlreadyInstalled));
  EXPECT_EQ(Run({"install", "--dry-run", GameDir()}).status, 0);
  EXPECT_EQ(List(), other + menus_entry);
  run = Run({"check", GameDir()});
  EXPECT_EQ(run.status, 0) << run.out;

  // A second entry of the directory, in the commands' form, is reported and removed with it.
  game_dir_.Write("3rdparty.dat", other + menus_entry + Entry());
  run = Run({"check", GameDir()});
  EXPECT_EQ(run.out, "3rdparty.dat:5: another entry of this module; the first is on line 3\n");
  run = Run({"status", GameDir()});
  EXPECT_EQ(run.err, found);
  EXPECT_EQ(Run({"uninstall", GameDir()}).out, OutLine(kRemoved));
  EXPECT_EQ(List(), other);
  EXPECT_EQ(Run({"status", GameDir()}).out, OutLine(kStatusNotInstalled));
}

TEST_F(CommandLineE2eTest, ShowPrintsTheSettingsAsConfiguresOptions) {
  const SampleSettings given = SampleSettings()
                                   .With(&SettingsRecord::BbsName, "Night Owl's \"BBS\"")
                                   .With(&SettingsRecord::PawnShopOwner, "S$al `x` \\")
                                   .With(&SettingsRecord::MaxTurns, "25")
                                   .With(&SettingsRecord::GhettoName,
                                         "\xc3\x89"
                                         "ast side ");
  ASSERT_EQ(Run(given.ConfigureCommand()).status, 0);
  const ProgramRun show = Run({"show"});
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.err, "");
  EXPECT_EQ(show.out, given.ShowLines({
                          {"--bbs-name", "--bbs-name 'Night Owl'\\''s \"BBS\"'"},
                          {"--pawn-shop-owner", "--pawn-shop-owner 'S$al `x` \\'"},
                          {"--max-turns", "--max-turns 25"},
                          {"--ghetto-name",
                           "--ghetto-name '\xc3\x89"
                           "ast side '"},
                      }));
  // Read back into configure by a shell, as a script would, two ways: the same settings.
  const std::string settings = program_dir_.File("BTQ.CFG");
  const std::string saved = program_dir_.Read("BTQ.CFG");
  const auto stamp = Stamp(settings);
  for (const char* script :
       {"\"$0\" show | xargs \"$0\" configure",
        "eval \"set -- $(\"$0\" show | tr '\\n' ' ')\"; \"$0\" configure \"$@\""}) {
    SCOPED_TRACE(script);
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", script, ProgramPath()}, program_dir_.path().string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, OutLine(kUnchangedLine));
    EXPECT_EQ(program_dir_.Read("BTQ.CFG"), saved);
    EXPECT_EQ(Stamp(settings), stamp);
  }
}

TEST_F(CommandLineE2eTest, ShowNeedsASettingsFileAsConfigureWritesIt) {
  struct Row {
    const char* name;
    std::optional<std::string> bytes;  // none: no settings file
    int status;
    std::string err;
  };
  const std::string settings = RealDir(program_dir_.path()) + "BTQ.CFG";
  const std::vector<std::string> lines = SampleSettings().FileLines();
  const Row rows[] = {
      {"no settings file", std::nullopt, 1, "no such file"},
      {"four lines", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n",
       65, "holds 4 lines, not five"},
      {"turns out of range", SampleSettings().With(&SettingsRecord::MaxTurns, "0").File(), 65,
       "line 3 (the maximum number of turns) is '0', not a whole number from 1 to 32767"},
      {"LF line ends, as an editor or a template writes them", SampleSettings().File("\n"), 65,
       "line 1 ends with LF alone; the module needs CR LF"},
      {"no number of turns", SampleSettings().With(&SettingsRecord::MaxTurns, "many").File(), 65,
       "line 3 (the maximum number of turns) is 'many', not a whole number from 1 to 32767"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(settings);
    if (row.bytes) program_dir_.Write("BTQ.CFG", *row.bytes);
    const ProgramRun run = Run({"show"});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "btqcfg: " + settings + ": " + row.err + "\n");
  }
}

TEST_F(CommandLineE2eTest, ConfigureKeepsTheSettingsItIsNotGiven) {
  struct Row {
    std::vector<std::string> arguments;
    std::string bytes;
  };
  const SampleSettings sample;
  const Row rows[] = {
      {{"configure", "--bbs-name", "Day Owl"},
       sample.With(&SettingsRecord::BbsName, "Day Owl").File()},
      {{"configure", "--pawn-shop-owner="}, sample.With(&SettingsRecord::PawnShopOwner, "").File()},
      {{"configure", "--max-turns", "$7FFF"},
       sample.With(&SettingsRecord::MaxTurns, "32767").File()},
      {{"configure", "--ghetto-name", "West", "--max-turns", "3"},
       sample.With(&SettingsRecord::GhettoName, "West")
           .With(&SettingsRecord::MaxTurns, "3")
           .File()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[1]);
    program_dir_.Write("BTQ.CFG", kSample);
    const ProgramRun run = Run(row.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, OutLine(kSavedLine));
    EXPECT_EQ(program_dir_.Read("BTQ.CFG"), row.bytes);
  }
}

TEST_F(CommandLineE2eTest, TheSameSettingsAgainLeaveTheFileAlone) {
  const std::string settings = program_dir_.File("BTQ.CFG");
  ASSERT_EQ(Run(SampleSettings().ConfigureCommand()).status, 0);
  const auto stamp = Stamp(settings);
  const SettingsRecord sample = SampleSettings().Record();
  const std::vector<std::string> same[] = {
      Configure(sample.BbsName, "25"),
      Configure(sample.BbsName, "$19"),  // the same number
      {"configure", "--bbs-name", sample.BbsName},
      {"configure", "--max-turns=25", "--ghetto-name", sample.GhettoName},
  };
  for (const std::vector<std::string>& arguments : same) {
    SCOPED_TRACE(arguments[1] + " " + arguments[2]);
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, OutLine(kUnchangedLine));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Stamp(settings), stamp);
  }
  // The same settings in a file Configure did not write byte for byte: written anew.
  program_dir_.Write("BTQ.CFG", kSample.substr(0, kSample.size() - 2));
  EXPECT_EQ(Run({"configure", "--max-turns", "25"}).out, OutLine(kSavedLine));
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
}

TEST_F(CommandLineE2eTest, SomeSettingsNeedASettingsFileAsConfigureWritesIt) {
  const std::vector<std::string> partial = {"configure", "--bbs-name", "B", "--ghetto-name", "G"};
  ExpectUsageError(Run(partial),
                   "without a settings file configure needs all four options; "
                   "'--pawn-shop-owner', '--max-turns' not given");
  EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
  std::vector<std::string> lines = SampleSettings().FileLines();
  lines[3] = "7";
  std::string bad;
  for (const std::string& line : lines) bad += line + "\r\n";
  program_dir_.Write("BTQ.CFG", bad);
  const ProgramRun run = Run(partial);
  EXPECT_EQ(run.status, 65);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "btqcfg: " + RealDir(program_dir_.path()) + "BTQ.CFG: line 4 (always 0) is '7'\n");
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), bad);
  // Every setting given needs nothing from the file and replaces it.
  EXPECT_EQ(Run(SampleSettings().ConfigureCommand()).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);

  // A file with LF line ends, as an editor or a template writes it, is named in words; every
  // setting given replaces it with CR LF lines.
  const std::string kLf = SampleSettings().File("\n");
  program_dir_.Write("BTQ.CFG", kLf);
  const ProgramRun lf = Run({"configure", "--max-turns", "30"});
  EXPECT_EQ(lf.status, 65);
  EXPECT_EQ(lf.err, "btqcfg: " + RealDir(program_dir_.path()) +
                        "BTQ.CFG: line 1 ends with LF alone; the module needs CR LF\n");
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kLf);
  EXPECT_EQ(Run(SampleSettings().ConfigureCommand()).status, 0);
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
}

TEST_F(CommandLineE2eTest, WithoutTheModulesProgramNothingIsWrittenUnlessForced) {
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string module_dir = RealDir(program_dir_.path());
  struct Row {
    std::vector<std::string> arguments;
    std::string list_before;
    std::string forced_out;
    std::string list_forced;
  };
  const Row rows[] = {
      {{"install", GameDir()}, other, OutLine(kInstalled), other + Entry()},
      {{"uninstall", GameDir()}, other + Entry(), OutLine(kRemoved), other},
      {SampleSettings().ConfigureCommand(), other, OutLine(kSavedLine), other},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0]);
    game_dir_.Write("3rdparty.dat", row.list_before);
    ExpectStop(Run(row.arguments), 2,
               module_dir +
                   ": no BTQ.EXE here, so this is not the module's directory (--force goes on all "
                   "the same)");
    EXPECT_EQ(List(), row.list_before);
    EXPECT_TRUE(std::filesystem::is_empty(program_dir_.path()));
    std::vector<std::string> forced = row.arguments;
    forced.insert(forced.begin() + 1, "--force");
    const ProgramRun run = Run(forced);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, row.forced_out);
    EXPECT_EQ(List(), row.list_forced);
  }
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
  // Asking writes nothing and needs no program.
  EXPECT_EQ(Run({"status", GameDir()}).status, 1);
  EXPECT_EQ(Run({"show"}).out, SampleSettings().ShowLines());
}

// A list's name taken by what is no regular file is no list a script may take for a missing one:
// access denied, 5, named with "not a regular file", nothing written. A directory named like the
// module's program is no program.
TEST_F(CommandLineE2eTest, WhatIsNoRegularFileIsRefusedWith5) {
  const std::string list = game_dir_.File("3rdparty.dat");
  struct Row {
    const char* name;
    std::function<void()> lay_out;
  };
  const Row rows[] = {
      {"a directory", [&] { std::filesystem::create_directory(list); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0666), 0); }},
      {"a link to a directory",
       [&] {
         std::filesystem::create_directory(game_dir_.File("elsewhere"));
         std::filesystem::create_directory_symlink(game_dir_.File("elsewhere"), list);
       }},
  };
  for (const Row& row : rows) {
    for (const char* command : {"install", "uninstall", "status"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + command);
      std::filesystem::remove_all(list);
      std::filesystem::remove_all(game_dir_.File("elsewhere"));
      row.lay_out();
      ExpectStop(Run({command, GameDir()}), 5, list + ": not a regular file");
      EXPECT_EQ(Names(program_dir_.path()), kOnlyTheProgram);
      EXPECT_FALSE(game_dir_.Exists("3rdparty.tmp"));
    }
  }

  std::filesystem::remove_all(list);
  game_dir_.Write("3rdparty.dat", "");
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  std::filesystem::create_directory(program_dir_.File("BTQ.EXE"));
  ExpectStop(Run({"install", GameDir()}), 2,
             RealDir(program_dir_.path()) +
                 ": BTQ.EXE here is not a regular file, so this is not the module's directory "
                 "(--force goes on all the same)");
  EXPECT_EQ(List(), "");
}

TEST_F(CommandLineE2eTest, TheModulesProgramIsFoundInAnyCase) {
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  game_dir_.Write("3rdparty.dat", "");
  struct Row {
    const char* name;
    int status;
  };
  const Row rows[] = {
      {"btq.exe", 0}, {"Btq.eXe", 0}, {"BTQ.EXE.OLD", 2}, {"BTQ.EX", 2}, {"XBTQ.EXE", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    program_dir_.Write(row.name, kModuleProgram);
    EXPECT_EQ(Run({"install", GameDir()}).status, row.status);
    std::filesystem::remove(program_dir_.File(row.name));
  }
}

// Holds an exclusive lock on a file, as another run holds the list, until it goes.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST_F(CommandLineE2eTest, StopsNameTheFileAndTheCauseOnStandardError) {
  const std::string list = game_dir_.File("3rdparty.dat");
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  struct Row {
    const char* name;
    std::function<void()> lay_out;
    std::vector<std::string> arguments;
    int error;
    std::string named;
    bool list_locked = false;
  };
  const Row rows[] = {
      {"a list another run holds",
       [&] { game_dir_.Write("3rdparty.dat", other); },
       {"install", GameDir()},
       5,
       list + ": held by another run",
       true},
      {"a list another run holds, to uninstall",
       [&] { game_dir_.Write("3rdparty.dat", other + Entry()); },
       {"uninstall", GameDir()},
       5,
       list + ": held by another run",
       true},
      {"a read-only list",
       [&] {
         game_dir_.Write("3rdparty.dat", other);
         std::filesystem::permissions(list, std::filesystem::perms::owner_read);
       },
       {"install", GameDir()},
       5,
       list + ": read-only"},
      {"a list with two names",
       [&] {
         game_dir_.Write("3rdparty.dat", other + Entry());
         std::filesystem::create_hard_link(list, game_dir_.File("second.dat"));
       },
       {"uninstall", GameDir()},
       5,
       list + ": has more than one name; share it by a symbolic link"},
      {"a settings file that is a directory",
       [&] { std::filesystem::create_directory(program_dir_.File("BTQ.CFG")); },
       SampleSettings().ConfigureCommand(), 5,
       RealDir(program_dir_.path()) + "BTQ.CFG: not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(program_dir_.File("BTQ.CFG"));
    std::filesystem::remove(game_dir_.File("second.dat"));
    std::filesystem::remove(list);
    row.lay_out();
    const std::string before = List();
    HeldLock lock(list);
    if (!row.list_locked) lock.Release();
    ASSERT_TRUE(!row.list_locked || lock.held());
    ExpectStop(Run(row.arguments), row.error, row.named);
    EXPECT_EQ(List(), before);
    std::error_code no_list;
    std::filesystem::permissions(list, std::filesystem::perms::owner_all, no_list);
  }
}

TEST_F(CommandLineE2eTest, ALockHeldForASecondIsWaitedForWithWait) {
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string list_before;
    bool copy_locked;  // else the list is
    std::string list_after;
  };
  const Row rows[] = {
      {"install --wait", {"install", "--wait", GameDir()}, other, false, other + Entry()},
      {"uninstall --wait=5", {"uninstall", "--wait=5", GameDir()}, other + Entry(), false, other},
      {"uninstall --wait beside another run's copy, held",
       {"uninstall", GameDir(), "--wait"},
       other + Entry(),
       true,
       other},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list_before);
    // Another run's copy beside the list, which that run renames over the list once done; here
    // it just lets go. Each run has a copy of its own: this one neither waits for it nor takes it.
    const std::string others_copy = game_dir_.File("BTQ0000F.TMP");
    if (row.copy_locked) game_dir_.Write("BTQ0000F.TMP", "");
    HeldLock lock(row.copy_locked ? others_copy : game_dir_.File("3rdparty.dat"));
    ASSERT_TRUE(lock.held());
    std::thread other_run([&lock] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      lock.Release();
    });
    // The lock is held when the run starts: it can only succeed by waiting for it.
    const ProgramRun run = Run(row.arguments);
    other_run.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(List(), row.list_after);
    if (row.copy_locked) {
      EXPECT_TRUE(std::filesystem::exists(others_copy)) << "another run's copy was taken";
      std::filesystem::remove(others_copy);
    }
  }
}

TEST_F(CommandLineE2eTest, WithoutWaitALockIsRefusedAtOnce) {
  const std::string list = game_dir_.File("3rdparty.dat");
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  HeldLock lock(list);
  ASSERT_TRUE(lock.held());
  // Held for the whole of each run; --wait=1 gives up after its second.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"install", GameDir()},
                                                    {"install", "--wait=0", GameDir()},
                                                    {"uninstall", "--wait=1", GameDir()}}) {
    SCOPED_TRACE(arguments[1]);
    ExpectStop(Run(arguments), 5, list + ": held by another run");
    EXPECT_EQ(List(), "SOME.EXE\r\n`0Some Module\r\n");
  }
}

// A dry run does everything up to the change and writes nothing: its report line says what the
// command would do, and its status whether there is something to do (10) or not (0); an error
// ends it as it ends the command.
TEST_F(CommandLineE2eTest, ADryRunWritesNothingAndTellsWhetherThereIsSomethingToDo) {
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string list = game_dir_.File("3rdparty.dat");
  const std::string settings = program_dir_.File("BTQ.CFG");
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    const char* list_before;      // nullptr: no list
    const char* settings_before;  // nullptr: no BTQ.CFG
    int status;
    std::string out;
    std::string err = "";
  };
  std::vector<std::string> configure_same = SampleSettings().ConfigureCommand();
  configure_same.insert(configure_same.begin() + 1, "--dry-run");
  std::vector<std::string> configure_other = Configure("Other BBS", "25");
  configure_other.insert(configure_other.begin() + 1, "-n");
  const std::string entry = Entry();
  const std::string with_entry = other + entry;
  const Row rows[] = {
      {"install where it is not",
       {"install", "--dry-run", GameDir()},
       other.c_str(),
       kSample.c_str(),
       10,
       "dry run: " + OutLine(kInstalled)},
      {"install where it is",
       {"install", "-n", GameDir()},
       with_entry.c_str(),
       kSample.c_str(),
       0,
       "dry run: " + OutLine(kAlreadyInstalled)},
      {"install without a list",
       {"install", GameDir(), "--dry-run"},
       nullptr,
       kSample.c_str(),
       1,
       "dry run: " + OutLine(kInstallNoList),
       "btqcfg: " + list + ": no such file\n"},
      {"uninstall where it is",
       {"uninstall", "--dry-run", GameDir()},
       with_entry.c_str(),
       kSample.c_str(),
       10,
       "dry run: " + OutLine(kRemoved)},
      {"uninstall where it is not",
       {"uninstall", "--dry-run", "--wait=1", GameDir()},
       other.c_str(),
       kSample.c_str(),
       0,
       "dry run: " + OutLine(kNotInstalled)},
      {"configure as the file is", configure_same, other.c_str(), kSample.c_str(), 0,
       "dry run: " + OutLine(kUnchangedLine)},
      {"configure otherwise", configure_other, other.c_str(), kSample.c_str(), 10,
       "dry run: " + OutLine(kSavedLine)},
      {"configure without a file", configure_other, other.c_str(), nullptr, 10,
       "dry run: " + OutLine(kSavedLine)},
      {"configure one setting as the file is",
       {"configure", "--max-turns", "25", "-n"},
       other.c_str(),
       kSample.c_str(),
       0,
       "dry run: " + OutLine(kUnchangedLine)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(list);
    std::filesystem::remove(settings);
    if (row.list_before) game_dir_.Write("3rdparty.dat", row.list_before);
    if (row.settings_before) program_dir_.Write("BTQ.CFG", row.settings_before);
    const auto list_stamp = Stamp(list);
    const auto settings_stamp = Stamp(settings);
    const ProgramRun run = Run(row.arguments);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(Stamp(list), list_stamp);
    EXPECT_EQ(Stamp(settings), settings_stamp);
    EXPECT_EQ(game_dir_.Exists("3rdparty.dat"), row.list_before != nullptr);
    if (row.list_before) {
      EXPECT_EQ(List(), row.list_before);
    }
    EXPECT_EQ(program_dir_.Exists("BTQ.CFG"), row.settings_before != nullptr);
    EXPECT_FALSE(game_dir_.Exists("3rdparty.tmp"));
    std::set<std::string> left = Names(program_dir_.path());
    left.erase("BTQ.CFG");
    EXPECT_EQ(left, kOnlyTheProgram);
  }

  // The checks and the lock come before the change: what stops the command stops its dry run.
  game_dir_.Write("3rdparty.dat", other);
  {
    HeldLock lock(list);
    ASSERT_TRUE(lock.held());
    ExpectStop(Run({"install", "--dry-run", GameDir()}), 5, list + ": held by another run");
  }
  std::filesystem::create_hard_link(list, game_dir_.File("second-name"));
  ExpectStop(Run({"install", "--dry-run", GameDir()}), 5,
             list + ": has more than one name; share it by a symbolic link");
  std::filesystem::remove(game_dir_.File("second-name"));
  // The save's own checks too: a settings file the user protected is refused as without it.
  program_dir_.Write("BTQ.CFG", kSample);
  const std::string settings_file = program_dir_.File("BTQ.CFG");
  chmod(settings_file.c_str(), 0444);
  ExpectStop(Run({"configure", "--dry-run", "--max-turns", "30"}), 5,
             RealDir(program_dir_.path()) + "BTQ.CFG: read-only");
  EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
  chmod(settings_file.c_str(), 0644);
  std::filesystem::remove(settings_file);
  std::filesystem::remove(program_dir_.File("BTQ.EXE"));
  ExpectStop(Run({"uninstall", "--dry-run", GameDir()}), 2,
             RealDir(program_dir_.path()) +
                 ": no BTQ.EXE here, so this is not the module's directory (--force goes on all "
                 "the same)");
  EXPECT_EQ(List(), other);
  EXPECT_FALSE(game_dir_.Exists("3rdparty.tmp"));

  // Only the commands that write take it, once.
  ExpectUsageError(Run({"status", "--dry-run", GameDir()}),
                   "unknown option '--dry-run' for status");
  ExpectUsageError(Run({"install", "-n", "--dry-run", GameDir()}),
                   "option '--dry-run' given twice");
}

// A directory that will not take the copy, and the settings file's own marks, as a dry run must
// meet them: what the real run meets, said the same way, the directory (or the file) named with
// the reason, and no file made by either.
enum class Where { kGameDir, kModuleDir, kSettingsFile };
struct UnchangeableRow {
  const char* name;
  const char* command;  // install, uninstall or configure
  Where where;
  const char* flag;  // for chattr, "i" or "a"; none for the other faults
  int status;
  const char* reason;
  bool settings_before = true;  // whether there is a BTQ.CFG to replace
};

// A module directory and a game directory laid out for a row, each on a small tmpfs of its own
// when that is to be mounted read-only. The chattr marks are taken off again on every way out,
// before the directories go.
class UnchangeableLayout {
 public:
  UnchangeableLayout(const UnchangeableRow& row, bool mounted) : row_(row) {
    if (mounted) mount_.emplace("64k");
    const bool module_mounted = mounted && row.where == Where::kModuleDir;
    module_ = RealDir(module_mounted ? mount_->dir().path() : module_dir_.path());
    game_ = RealDir(mounted && !module_mounted ? mount_->dir().path() : game_dir_.path());
    WriteFile(module_ + "BTQ.EXE", kModuleProgram);
    if (row.settings_before) WriteFile(module_ + "BTQ.CFG", kSample);
    const std::string entry = module_ + "BTQ.EXE * " + game_ + "\r\n" + kTitleLine;
    WriteFile(List(), std::string("SOME.EXE\r\n`0Some Module\r\n") +
                          (row.command == std::string("uninstall") ? entry : ""));
  }
  ~UnchangeableLayout() {
    if (row_.flag != nullptr) Shell(std::string("chattr -") + row_.flag + " " + Named());
  }

  // Whether the tmpfs the row wants is mounted; the layout is then on it.
  bool Mounted() const { return mount_ && mount_->Mounted(); }
  bool MountReadOnly() { return mount_->SetReadOnly(true); }
  bool Mark() { return Shell(std::string("chattr +") + row_.flag + " " + Named()); }
  // The directory or file the row's fault is on, as the program names it.
  std::string Named() const {
    switch (row_.where) {
      case Where::kGameDir:
        return game_;
      case Where::kModuleDir:
        return module_;
      case Where::kSettingsFile:
        break;
    }
    return module_ + "BTQ.CFG";
  }
  const std::string& module() const { return module_; }
  const std::string& game() const { return game_; }
  std::string List() const { return game_ + "3rdparty.dat"; }
  std::vector<std::string> Arguments(bool dry_run) const {
    std::vector<std::string> arguments = {row_.command, game_};
    if (row_.command == std::string("configure")) {
      // Every setting, so that a missing settings file is no usage error.
      arguments = SampleSettings().With(&SettingsRecord::BbsName, "Other BBS").ConfigureCommand();
    }
    if (dry_run) arguments.push_back("--dry-run");
    return arguments;
  }
  // Both directories, every file with its bytes.
  std::pair<ScratchDir::Listing, ScratchDir::Listing> Disk() const {
    return {ScratchDir::ListDirectory(module_), ScratchDir::ListDirectory(game_)};
  }

 private:
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  const UnchangeableRow& row_;
  ScratchDir module_dir_;
  ScratchDir game_dir_;
  std::optional<ScratchMount> mount_;
  std::string module_;
  std::string game_;
};

// Runs the row's command as a dry run and for real, both as `prefix` says (setpriv's words for
// another user, or none): both stop alike with the row's status, naming the faulted place and the
// reason, and the disk is as it was.
void ExpectTheDryRunMeetsWhatTheRealRunMeets(const UnchangeableLayout& layout,
                                             const UnchangeableRow& row,
                                             const std::vector<std::string>& prefix = {}) {
  const auto before = layout.Disk();
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "real run");
    std::vector<std::string> words = prefix;
    words.push_back(ProgramPath());
    const std::vector<std::string> arguments = layout.Arguments(dry_run);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string program = words.front();
    words.erase(words.begin());
    const ProgramRun run = RunProgram(program, words, layout.module());
    ExpectStop(run, row.status, layout.Named() + ": " + row.reason);
    EXPECT_EQ(layout.Disk(), before);
  }
}

TEST_F(CommandLineE2eTest, ADryRunOnAReadOnlyMountStopsAsTheRealRunWith150) {
  const UnchangeableRow rows[] = {
      {"install", "install", Where::kGameDir, nullptr, 150, "read-only file system"},
      {"uninstall", "uninstall", Where::kGameDir, nullptr, 150, "read-only file system"},
      {"configure", "configure", Where::kModuleDir, nullptr, 150, "read-only file system"},
      {"configure without a settings file", "configure", Where::kModuleDir, nullptr, 150,
       "read-only file system", false},
  };
  for (const UnchangeableRow& row : rows) {
    SCOPED_TRACE(row.name);
    UnchangeableLayout layout(row, /*mounted=*/true);
    if (!layout.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
    ASSERT_TRUE(layout.MountReadOnly());
    ExpectTheDryRunMeetsWhatTheRealRunMeets(layout, row);
  }
}

TEST_F(CommandLineE2eTest, ADryRunInAnImmutableOrAppendOnlyPlaceStopsAsTheRealRunWith5) {
  if (!Shell("command -v chattr")) GTEST_SKIP() << "chattr is not installed (e2fsprogs)";
  {
    ScratchDir probe;
    if (!Shell("chattr +i " + probe.Dir())) {
      GTEST_SKIP() << "the scratch directory's file system keeps no such attributes, or this is "
                      "not root";
    }
    Shell("chattr -i " + probe.Dir());
  }
  // An append-only directory takes the copy but lets it be neither renamed nor removed: it would
  // stay there for good.
  const UnchangeableRow rows[] = {
      {"install, immutable", "install", Where::kGameDir, "i", 5, "immutable (chattr +i)"},
      {"install, append-only", "install", Where::kGameDir, "a", 5, "append-only (chattr +a)"},
      {"uninstall, immutable", "uninstall", Where::kGameDir, "i", 5, "immutable (chattr +i)"},
      {"uninstall, append-only", "uninstall", Where::kGameDir, "a", 5, "append-only (chattr +a)"},
      {"configure, immutable", "configure", Where::kModuleDir, "i", 5, "immutable (chattr +i)"},
      {"configure, append-only", "configure", Where::kModuleDir, "a", 5, "append-only (chattr +a)"},
      {"configure without a settings file, immutable", "configure", Where::kModuleDir, "i", 5,
       "immutable (chattr +i)", false},
      {"configure, the settings file immutable", "configure", Where::kSettingsFile, "i", 5,
       "immutable (chattr +i)"},
      {"configure, the settings file append-only", "configure", Where::kSettingsFile, "a", 5,
       "append-only (chattr +a)"},
  };
  for (const UnchangeableRow& row : rows) {
    SCOPED_TRACE(row.name);
    UnchangeableLayout layout(row, /*mounted=*/false);
    ASSERT_TRUE(layout.Mark());
    ExpectTheDryRunMeetsWhatTheRealRunMeets(layout, row);
  }
}

TEST_F(CommandLineE2eTest, ADryRunInADirectoryTheUserMayNotWriteStopsAsTheRealRunWith5) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as the user nobody";
  const std::string setpriv = "/usr/bin/setpriv";
  if (!std::filesystem::exists(setpriv)) {
    GTEST_SKIP() << "setpriv (util-linux) is not installed, to run the program as nobody";
  }
  constexpr uid_t kNobody = 65534;
  const UnchangeableRow rows[] = {
      {"install", "install", Where::kGameDir, nullptr, 5, "permission denied"},
      {"uninstall", "uninstall", Where::kGameDir, nullptr, 5, "permission denied"},
      {"configure", "configure", Where::kModuleDir, nullptr, 5, "permission denied"},
      {"configure without a settings file", "configure", Where::kModuleDir, nullptr, 5,
       "permission denied", false},
  };
  for (const UnchangeableRow& row : rows) {
    SCOPED_TRACE(row.name);
    UnchangeableLayout layout(row, /*mounted=*/false);
    // Both directories are root's and others may only enter and read them; the files are the
    // user's own, so that only the directory refuses.
    for (const std::string& directory : {layout.module(), layout.game()}) {
      ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
      for (const auto& file : std::filesystem::directory_iterator(directory)) {
        ASSERT_EQ(chown(file.path().c_str(), kNobody, kNobody), 0);
      }
    }
    ExpectTheDryRunMeetsWhatTheRealRunMeets(
        layout, row, {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
}

// With --json standard output holds one JSON object on one line instead of the report line; the
// exit status is the command's, and a dry run's says whether there is something to do.
TEST_F(CommandLineE2eTest, JsonGivesOneObjectInsteadOfTheReportLine) {
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string list = game_dir_.File("3rdparty.dat");
  const std::string entry = "[\"" + RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() +
                            "\",\"`0Beyond The Quarry\"]";
  const std::string head_of_game_dir = "\"game_dir\":\"" + GameDir() + "\",\"entry\":" + entry;
  const std::string entry_added = ",\"before\":[],\"after\":" + entry;
  const std::string entry_kept = ",\"before\":" + entry + ",\"after\":" + entry;
  const std::string entry_removed = ",\"before\":" + entry + ",\"after\":[]";
  const std::string settings_object = SampleSettings().Json();
  const std::string night_owl = "\"settings\":" + settings_object;
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string list_before;
    int status;
    std::string out;
  };
  std::vector<std::string> configure = SampleSettings().ConfigureCommand();
  configure.push_back("--json");
  const Row rows[] = {
      {"install",
       {"install", "--json", GameDir()},
       other,
       0,
       "{\"command\":\"install\",\"changed\":true,\"outcome\":\"installed\"," + head_of_game_dir +
           entry_added + "}\n"},
      {"install again",
       {"install", GameDir(), "--json"},
       other + Entry(),
       0,
       "{\"command\":\"install\",\"changed\":false,\"outcome\":\"already-installed\"," +
           head_of_game_dir + entry_kept + "}\n"},
      {"a dry run of uninstall",
       {"uninstall", "--json", "--dry-run", GameDir()},
       other + Entry(),
       10,
       "{\"command\":\"uninstall\",\"changed\":true,\"outcome\":\"removed\"," + head_of_game_dir +
           entry_removed + "}\n"},
      {"uninstall where it is not",
       {"uninstall", "--json", GameDir()},
       other,
       0,
       "{\"command\":\"uninstall\",\"changed\":false,\"outcome\":\"not-installed\"," +
           head_of_game_dir + ",\"before\":[],\"after\":[]}\n"},
      {"status",
       {"status", "--json", GameDir()},
       other + Entry(),
       0,
       "{\"command\":\"status\",\"changed\":false,\"outcome\":\"installed-found\"," +
           head_of_game_dir + "}\n"},
      {"status without a list",
       {"status", "--json", GameDir()},
       "",
       1,
       "{\"command\":\"status\",\"changed\":false,\"outcome\":\"list-missing\"," +
           head_of_game_dir + ",\"error\":{\"code\":1,\"path\":\"" + list +
           "\",\"reason\":\"no such file\"}}\n"},
      {"configure", configure, other, 0,
       "{\"command\":\"configure\",\"changed\":true,\"outcome\":\"saved\"," + night_owl +
           ",\"before\":null,\"after\":" + settings_object + "}\n"},
      {"configure again", configure, other, 0,
       "{\"command\":\"configure\",\"changed\":false,\"outcome\":\"unchanged\"," + night_owl +
           ",\"before\":" + settings_object + ",\"after\":" + settings_object + "}\n"},
      {"show",
       {"show", "--json"},
       other,
       0,
       "{\"command\":\"show\",\"changed\":false,\"outcome\":\"shown\"," + night_owl + "}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(list);
    if (!row.list_before.empty()) game_dir_.Write("3rdparty.dat", row.list_before);
    const ProgramRun run = Run(row.arguments);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
  }

  // A stop after the command began writes its object, with what the stop line names; a usage
  // error writes none.
  game_dir_.Write("3rdparty.dat", other);
  {
    HeldLock lock(list);
    ASSERT_TRUE(lock.held());
    const ProgramRun run = Run({"install", "--json", GameDir()});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, "{\"command\":\"install\",\"changed\":false,\"outcome\":\"failed\"," +
                           head_of_game_dir + ",\"error\":{\"code\":5,\"path\":\"" + list +
                           "\",\"reason\":\"held by another run\"}}\n");
  }
  const ProgramRun gone = Run({"-C", program_dir_.File("gone"), "show", "--json"});
  EXPECT_EQ(gone.status, 3);
  EXPECT_EQ(gone.out,
            "{\"command\":\"show\",\"changed\":false,\"outcome\":\"failed\",\"error\":{"
            "\"code\":3,\"path\":\"" +
                program_dir_.File("gone") + "/\",\"reason\":\"no such file or directory\"}}\n");
  ExpectUsageError(Run({"install", "--json", "--json", GameDir()}), "option '--json' given twice");
  std::filesystem::remove(program_dir_.File("BTQ.CFG"));
  ExpectUsageError(Run({"configure", "--json", "--max-turns", "3"}),
                   "without a settings file configure needs all four options; '--bbs-name', "
                   "'--pawn-shop-owner', '--ghetto-name' not given");
}

// install, uninstall and configure tell what they changed, or under --dry-run would change, for
// a diff: the entry as the list held it and as the command left it, the settings likewise. A
// refusal tells neither, as it changes nothing.
TEST_F(CommandLineE2eTest, JsonTellsWhatWasBeforeAndAfter) {
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string lines =
      "\"" + RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() + "\",\"`0Beyond The Quarry\"";
  const std::string entry = "[" + lines + "]";
  // The entry found with the game directory in another spelling, and with a title of its own.
  const std::string other_spelling = RealDir(program_dir_.path()) + "BTQ.EXE * " +
                                     game_dir_.path().string() + "//\r\n`0Old Title\r\n";
  const std::string other_lines = "\"" + RealDir(program_dir_.path()) + "BTQ.EXE * " +
                                  game_dir_.path().string() + "//\",\"`0Old Title\"";
  const SampleSettings sample;
  const std::string night_owl = sample.Json();
  const std::string thirty_turns = sample.With(&SettingsRecord::MaxTurns, "30").Json();
  // A file that is not what configure writes: its first line alone.
  const std::string first_line = sample.FileLines().front() + "\r\n";
  // A text in the file's DOS code page, 0x82 'é' in code page 437, and in the JSON's UTF-8.
  const std::string in_code_page = sample.With(&SettingsRecord::BbsName, "Caf\x82").File();
  const SampleSettings in_utf8 = sample.With(&SettingsRecord::BbsName, "Caf\xc3\xa9");
  std::vector<std::string> configure_all = sample.ConfigureCommand();
  configure_all.push_back("--json");
  struct Row {
    const char* name;
    std::string list;  // none where empty
    std::string settings_file;
    std::vector<std::string> arguments;
    int status;
    std::string before_and_after;  // the members, or none where empty
  };
  const Row rows[] = {
      {"install",
       other,
       "",
       {"install", "--json", GameDir()},
       0,
       "\"before\":[],\"after\":" + entry},
      {"a dry run of install",
       other,
       "",
       {"install", "--json", "-n", GameDir()},
       10,
       "\"before\":[],\"after\":" + entry},
      {"install where it is",
       other + Entry(),
       "",
       {"install", "--json", GameDir()},
       0,
       "\"before\":" + entry + ",\"after\":" + entry},
      {"uninstall",
       Entry() + other,
       "",
       {"uninstall", "--json", GameDir()},
       0,
       "\"before\":" + entry + ",\"after\":[]"},
      {"a dry run of uninstall of two copies",
       Entry() + other + Entry(),
       "",
       {"uninstall", "--json", "--dry-run", GameDir()},
       10,
       "\"before\":[" + lines + "," + lines + "],\"after\":[]"},
      {"install where it is in another spelling",
       other + other_spelling,
       "",
       {"install", "--json", GameDir()},
       0,
       "\"before\":[" + other_lines + "],\"after\":[" + other_lines + "]"},
      {"uninstall of two spellings",
       other_spelling + other + Entry(),
       "",
       {"uninstall", "--json", GameDir()},
       0,
       "\"before\":[" + other_lines + "," + lines + "],\"after\":[]"},
      {"uninstall of an entry that is the last line",
       other + RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir(),
       "",
       {"uninstall", "--json", GameDir()},
       0,
       "\"before\":[\"" + RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() +
           "\"],\"after\":[]"},
      {"uninstall where it is not",
       other,
       "",
       {"uninstall", "--json", GameDir()},
       0,
       "\"before\":[],\"after\":[]"},
      {"install without a list", "", "", {"install", "--json", GameDir()}, 1, ""},
      {"uninstall without a list", "", "", {"uninstall", "--json", GameDir()}, 1, ""},
      {"configure without BTQ.CFG", other, "", configure_all, 0,
       "\"before\":null,\"after\":" + night_owl},
      {"configure of one setting",
       other,
       sample.File(),
       {"configure", "--json", "--max-turns", "30"},
       0,
       "\"before\":" + night_owl + ",\"after\":" + thirty_turns},
      {"a dry run of configure",
       other,
       sample.File(),
       {"configure", "--json", "--dry-run", "--max-turns", "30"},
       10,
       "\"before\":" + night_owl + ",\"after\":" + thirty_turns},
      {"configure as it is", other, sample.File(), configure_all, 0,
       "\"before\":" + night_owl + ",\"after\":" + night_owl},
      {"configure of every setting over a BTQ.CFG not as written", other, first_line, configure_all,
       0, "\"before\":null,\"after\":" + night_owl},
      {"configure of one over a BTQ.CFG not as written",
       other,
       first_line,
       {"configure", "--json", "--max-turns", "30"},
       65,
       ""},
      {"configure of one over texts in the code page",
       other,
       in_code_page,
       {"configure", "--json", "--max-turns", "30"},
       0,
       "\"before\":" + in_utf8.Json() +
           ",\"after\":" + in_utf8.With(&SettingsRecord::MaxTurns, "30").Json()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(game_dir_.File("3rdparty.dat"));
    std::filesystem::remove(program_dir_.File("BTQ.CFG"));
    if (!row.list.empty()) game_dir_.Write("3rdparty.dat", row.list);
    if (!row.settings_file.empty()) program_dir_.Write("BTQ.CFG", row.settings_file);
    const ProgramRun run = Run(row.arguments);
    EXPECT_EQ(run.status, row.status) << run.err;
    const std::size_t before = run.out.find("\"before\":");
    if (row.before_and_after.empty()) {
      EXPECT_EQ(before, std::string::npos) << run.out;
      continue;
    }
    // The last members of the object.
    ASSERT_NE(before, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(before), row.before_and_after + "}\n");
  }
}

// check's object lists what it found amiss, by line and in its words; none is an empty list.
TEST_F(CommandLineE2eTest, JsonOfCheckListsTheProblems) {
  const std::string head = "{\"command\":\"check\",\"changed\":false,\"outcome\":";
  const std::string game_dir = "\"game_dir\":\"" + GameDir() + "\",\"entry\":[\"" +
                               RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() +
                               "\",\"`0Beyond The Quarry\"]";
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  const ProgramRun clean = Run({"check", "--json", GameDir()});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, head + "\"list-as-read\"," + game_dir + ",\"problems\":[]}\n");
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\nFOO.EXE\n");
  const ProgramRun amiss = Run({"check", "--json", GameDir()});
  EXPECT_EQ(amiss.status, 1);
  EXPECT_EQ(amiss.out, head + "\"list-read-amiss\"," + game_dir +
                           ",\"problems\":[{\"line\":3,\"text\":\"a bare LF, which the game "
                           "reads as a character of the line and other readers may take for a "
                           "line end\"},{\"line\":3,\"text\":\"a command line without a "
                           "title line after it\"}]}\n");
}

// Strings are JSON-escaped. The texts of BTQ.CFG are read in its DOS code page, so the object
// holds UTF-8 whatever the bytes.
TEST_F(CommandLineE2eTest, JsonEscapesQuotesBackslashesAndBytesThatAreNotUtf8) {
  // A code page's byte (0x82, é in code page 437) and what UTF-8 of é is there, side by side.
  const SampleSettings stored = SampleSettings()
                                    .With(&SettingsRecord::BbsName, "Say \"hi\" \\ caf\xc3\xa9")
                                    .With(&SettingsRecord::PawnShopOwner, "caf\x82")
                                    .With(&SettingsRecord::MaxTurns, "25")
                                    .With(&SettingsRecord::GhettoName, "\x7f");
  program_dir_.Write("BTQ.CFG", stored.File());
  const ProgramRun run = Run({"show", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"command\":\"show\",\"changed\":false,\"outcome\":\"shown\",\"settings\":" +
                         stored.Json({
                             {"--bbs-name", "\"Say \\\"hi\\\" \\\\ caf\xe2\x94\x9c\xe2\x8c\x90\""},
                             {"--pawn-shop-owner", "\"caf\xc3\xa9\""},
                             {"--max-turns", "25"},
                             {"--ghetto-name", "\"\x7f\""},
                         }) +
                         "}\n");
  // A game directory with a byte that is no UTF-8 and a quote in its name.
  const std::string odd = game_dir_.File("v\xe9\"rn");
  std::filesystem::create_directory(odd);
  const ProgramRun status = Run({"status", "--json", odd});
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.out.find("\"game_dir\":\"" + GameDir() + "v\\u00e9\\\"rn/\""), std::string::npos)
      << status.out;
}

// Nodes that share one list through symbolic links share its entries: installing into each
// node's game directory writes an entry for each into the one list, which is why a BBS with
// several nodes installs once into the game directory they share, or gives each its own list.
TEST_F(CommandLineE2eTest, NodesSharingOneListGetOneEntryEach) {
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  ScratchDir node2;
  game_dir_.Write("3rdparty.dat", other);
  std::filesystem::create_symlink(game_dir_.File("3rdparty.dat"), node2.File("3rdparty.dat"));
  ASSERT_EQ(Run({"install", GameDir()}).status, 0);
  ASSERT_EQ(Run({"install", RealDir(node2.path())}).status, 0);
  const std::string module = RealDir(program_dir_.path()) + "BTQ.EXE * ";
  EXPECT_EQ(List(), other + Entry() + module + RealDir(node2.path()) + "\r\n" + kTitleLine);
  EXPECT_EQ(Occurrences(List(), kTitleLine), 2);
  EXPECT_TRUE(std::filesystem::is_symlink(node2.File("3rdparty.dat")));
}

TEST_F(CommandLineE2eTest, ABreakEndsTheWaitAtOnce) {
  const std::string list = game_dir_.File("3rdparty.dat");
  game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  HeldLock lock(list);
  ASSERT_TRUE(lock.held());
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string err = program_dir_.File("err");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err_fd, STDERR_FILENO);
      if (chdir(program_dir_.path().c_str()) != 0) _exit(125);
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
      const std::string game_dir = GameDir();
      execl(ProgramPath().c_str(), ProgramPath().c_str(), "install", "--wait=60", game_dir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The run waits once it has the list open, as it tries the lock again and again: the program
    // itself, not the child before it starts the program, which still has the test's lock open.
    // Under an emulator that child runs the emulator's file too, but not yet the program's
    // arguments.
    const auto has_list_open = [&] {
      const std::string proc = "/proc/" + std::to_string(pid);
      std::error_code error;
      if (std::filesystem::read_symlink(proc + "/exe", error) != ProgramImage()) {
        return false;
      }
      std::string arguments = ScratchDir::ReadFile(proc + "/cmdline");
      std::replace(arguments.begin(), arguments.end(), '\0', ' ');
      if (arguments.find(" install --wait=60 ") == std::string::npos) return false;
      const std::string fds = proc + "/fd";
      for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        if (std::filesystem::read_symlink(fd.path(), error).string() == list) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + PtySession::kPatience;
    while (!has_list_open() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, signal_number);
    // It ends well within the minute it would wait, while the lock is still held.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the break did not end the wait";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
    EXPECT_EQ(program_dir_.Read("err"), "^C\n");
    EXPECT_EQ(List(), "SOME.EXE\r\n`0Some Module\r\n");
    EXPECT_TRUE(lock.held());
  }
}

TEST_F(CommandLineE2eTest, ModuleDirAloneOpensTheMenuThere) {
  ScratchDir elsewhere;
  game_dir_.Write("3rdparty.dat", "");
  const std::string name = game_dir_.path().filename().string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-C", program_dir_.path().string()},
        {"--module-dir=" + program_dir_.path().string()}}) {
    SCOPED_TRACE(arguments[0]);
    std::filesystem::remove(program_dir_.File("BTQ.CFG"));
    PtySession session(ProgramPath(),
                       {.directory = elsewhere.path().string(), .arguments = arguments});
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    // Install, typing the game directory as the menu keeps it, relative to the module directory.
    session.Type("1");
    ASSERT_TRUE(session.WaitFor("Path to VORN? -> "));
    session.Type("../" + name + "/" + kEnter);
    EXPECT_TRUE(session.WaitFor(kInstalled));
    ASSERT_TRUE(session.WaitFor(kPause));
    session.Type("y");
    // Configure writes the settings there.
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("3" + SampleSettings().Keys("y"));
    EXPECT_TRUE(session.WaitFor(kSavedLine));
    ASSERT_TRUE(session.WaitFor(kPause));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(List(), RealDir(program_dir_.path()) + "BTQ.EXE * ../" + name + "/\r\n" + kTitleLine);
    EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    game_dir_.Write("3rdparty.dat", "");
  }
  // A module directory that is not there stops before the menu, with the lines on standard
  // error.
  const ProgramRun run =
      RunProgram(ProgramPath(), {"-C", program_dir_.File("gone")}, elsewhere.path().string());
  ExpectStop(run, 3, program_dir_.File("gone") + "/: no such file or directory");
}

// A list or settings file that is there but that the user may not read is no missing one for a
// script: access denied, 5, with the file and the cause named, nothing on standard output and
// nothing written. A name taken by what is no regular file is refused the same way; a link that
// leads nowhere is still no list. The menu keeps its message for an unreadable list.
TEST_F(CommandLineE2eTest, AFileThereButUnreadableIs5) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as the user nobody";
  const std::string setpriv = "/usr/bin/setpriv";
  if (!std::filesystem::exists(setpriv)) {
    GTEST_SKIP() << "setpriv (util-linux) is not installed, to run the program as nobody";
  }
  const std::string list = game_dir_.File("3rdparty.dat");
  const std::string settings = RealDir(program_dir_.path()) + "BTQ.CFG";
  const std::string other = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string no_list = OutLine(kInstallNoList);
  struct Row {
    const char* name;
    std::function<void()> lay_out;
    std::vector<std::string> arguments;
    int status;
    std::string err;       // the first line on standard error; none when the status is 1
    std::string out = "";  // standard output when the status is 1
  };
  const Row rows[] = {
      {"install into a list the user may not read",
       [&] {
         game_dir_.Write("3rdparty.dat", other);
         chmod(list.c_str(), 0222);
       },
       {"install", GameDir()},
       5,
       list + ": permission denied"},
      {"uninstall from a list the user may not read",
       [&] {
         game_dir_.Write("3rdparty.dat", other + Entry());
         chmod(list.c_str(), 0);
       },
       {"uninstall", GameDir()},
       5,
       list + ": permission denied"},
      {"status of a list the user may not read",
       [&] {
         game_dir_.Write("3rdparty.dat", other + Entry());
         chmod(list.c_str(), 0);
       },
       {"status", GameDir()},
       5,
       list + ": permission denied"},
      {"a list in a directory the user may not look into",
       [&] {
         game_dir_.Write("3rdparty.dat", other);
         chmod(game_dir_.path().c_str(), 0700);
       },
       {"install", GameDir()},
       5,
       list + ": permission denied"},
      {"show of a settings file the user may not read",
       [&] {
         program_dir_.Write("BTQ.CFG", kSample);
         chmod(settings.c_str(), 0);
       },
       {"show"},
       5,
       settings + ": permission denied"},
      {"configure with one setting, the others in a settings file the user may not read",
       [&] {
         program_dir_.Write("BTQ.CFG", kSample);
         chmod(settings.c_str(), 0);
       },
       {"configure", "--max-turns", "30"},
       5,
       settings + ": permission denied"},
      {"a pipe named like the list is not a regular file",
       [&] { mkfifo(list.c_str(), 0666); },
       {"install", GameDir()},
       5,
       list + ": not a regular file"},
      {"a link that leads nowhere is no list",
       [&] { std::filesystem::create_symlink(game_dir_.File("gone"), list); },
       {"install", GameDir()},
       1,
       "",
       no_list},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chmod(program_dir_.path().c_str(), 0755);
    chmod(game_dir_.path().c_str(), 0755);
    std::filesystem::remove(list);
    std::filesystem::remove(settings);
    row.lay_out();
    // Root reads them whatever their permissions.
    struct stat info {};
    const bool list_is_a_file = lstat(list.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::string list_before = list_is_a_file ? List() : "";
    const bool settings_there = std::filesystem::exists(settings);
    const std::string settings_before = settings_there ? program_dir_.Read("BTQ.CFG") : "";
    std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          ProgramPath()};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProgramRun run = RunProgram(setpriv, arguments, program_dir_.path().string());
    if (row.status == 5) {
      ExpectStop(run, 5, row.err);
    } else {
      EXPECT_EQ(run.status, row.status);
      EXPECT_EQ(run.out, row.out);
      EXPECT_EQ(run.err, "btqcfg: " + list + ": no such file\n");
    }
    if (list_is_a_file) {
      EXPECT_EQ(List(), list_before);
    }
    if (settings_there) {
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), settings_before);
    }
    std::set<std::string> left = Names(program_dir_.path());
    left.erase("BTQ.CFG");
    EXPECT_EQ(left, kOnlyTheProgram);
  }
  // The menu, run as the same user, keeps its message and carries on.
  std::filesystem::remove(list);
  game_dir_.Write("3rdparty.dat", other);
  chmod(list.c_str(), 0222);
  PtySession session(ProgramPath(),
                     {.directory = program_dir_.path().string(), .as_unprivileged = true});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor("Path to VORN? -> "));
  session.Type(GameDir() + kEnter);
  EXPECT_TRUE(session.WaitFor(kInstallNoList));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(List(), other);
}

TEST_F(CommandLineE2eTest, AReadOnlyFileSystemIsNamed) {
  ScratchMount mount;
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  mount.dir().Write("BTQ.EXE", kModuleProgram);
  ASSERT_TRUE(mount.SetReadOnly(true));
  const std::string module_dir = RealDir(mount.dir().path());
  std::vector<std::string> configure = SampleSettings().ConfigureCommand();
  configure.insert(configure.begin(), {"-C", module_dir});
  // The place that cannot take the temporary file beside the settings file is named before the
  // file is made.
  const ProgramRun run = RunProgram(ProgramPath(), configure, "/");
  ExpectStop(run, 150, module_dir + ": read-only file system");
  EXPECT_EQ(Names(mount.dir().path()), kOnlyTheProgram);
}

}  // namespace
}  // namespace btq::testing
