// Crash consistency of the real program: Install, Uninstall and Configure are killed with SIGKILL
// at each file system call in turn (strace stops the program at the N-th call of one kind), and
// every time the list and the settings file must be exactly the old or exactly the new one, and a
// later run must still do the job. The keys come through a pipe, which the program reads like a
// terminal but with LF as a line end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

// The calls by which the program reads and changes files (and, on the way, the terminal).
constexpr char kFileCalls[] =
    "openat,read,write,lseek,close,fsync,ftruncate,rename,unlink,fchmod,fchown,newfstatat,"
    "fstat,access,flock,fcntl,readlink";

// Runs the program under strace with `strace_options`, in `directory`, typing `keys` through a
// pipe. Returns the wait status, which is strace's: it ends as the program did.
int RunTraced(const std::vector<std::string>& strace_options, const std::string& directory,
              const std::string& keys) {
  return TracedRun(ProgramPath(), strace_options, directory, keys).Wait();
}

// How often the program makes each call of kFileCalls in a run without a kill.
std::map<std::string, int> CountCalls(const std::string& directory, const std::string& keys,
                                      const std::string& log) {
  const int status =
      RunTraced({"-o", log, "-e", std::string("trace=") + kFileCalls}, directory, keys);
  std::map<std::string, int> counts;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return counts;
  // Each line is "PID NAME(ARGUMENTS) = RESULT"; other lines (signals, exits) have no '('.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t name_start = line.find_first_not_of("0123456789 ");
    const std::size_t name_end = line.find('(');
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    const std::string name = line.substr(name_start, name_end - name_start);
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos) {
      ++counts[name];
    }
  }
  return counts;
}

using Listing = ScratchDir::Listing;

void EmptyDirectory(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove_all(entry.path());
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Directories {
  std::string program;  // ends with '/'
  std::string game;     // ends with '/'
};

struct Scenario {
  const char* name;
  void (*lay_out)(const Directories&);
  std::string (*keys)(const Directories&);  // from the menu to the end of the program
  const char* watched;                      // the file the command replaces
  bool watched_in_game_dir;
  // Whether the game's "3rdparty.dat" is a link to "shared.dat" beside it, which must stay.
  bool list_linked = false;
};

std::string OtherModules(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += "/srv/bbs/doors/mod" + std::to_string(i) + "/MOD.EXE * /srv/bbs/vorn/\r\n`0Module " +
             std::to_string(i) + "\r\n";
  }
  return lines;
}

// A name that a killed run may leave behind, as nothing can tidy up after a kill: the copy of the
// list or of the settings file, whose names are random (BTQ?????.TMP) and never reused, and which
// a later run removes.
bool MayStayAfterAKill(const std::string& name) { return IsCopyName(name); }

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
  }

  // Kills the scenario's run at every call of kFileCalls in turn.
  void KillAtEveryCall(const Scenario& scenario, const Directories& dirs) {
    SCOPED_TRACE(scenario.name);
    const std::string keys = scenario.keys(dirs);
    const std::string watched_dir = scenario.watched_in_game_dir ? dirs.game : dirs.program;
    const std::string watched = watched_dir + scenario.watched;

    LayOut(scenario, dirs);
    const std::string before = ScratchDir::ReadFile(watched);
    const std::map<std::string, int> counts = CountCalls(dirs.program, keys, log_.File("calls"));
    ASSERT_FALSE(counts.empty()) << "the traced run without a kill failed";
    const std::string after = ScratchDir::ReadFile(watched);
    ASSERT_NE(before, after) << "the command changed nothing";
    const Listing after_program = ScratchDir::ListDirectory(dirs.program);
    const Listing after_game = ScratchDir::ListDirectory(dirs.game);

    for (const auto& [call, count] : counts) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("killed at " + call + " number " + std::to_string(n) + " of " +
                     std::to_string(count));
        LayOut(scenario, dirs);
        const int status =
            RunTraced({"-o", "/dev/null", "-e", "trace=" + call, "-e",
                       "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(n)},
                      dirs.program, keys);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the program was not killed (status " << status << ")";

        ASSERT_TRUE(std::filesystem::exists(watched)) << scenario.watched << " is missing";
        const std::string now = ScratchDir::ReadFile(watched);
        EXPECT_TRUE(now == before || now == after)
            << scenario.watched << " is neither the old nor the new one (" << now.size()
            << " bytes; old " << before.size() << ", new " << after.size() << ")";
        ExpectOnlyKnownFiles(dirs.program, after_program);
        ExpectOnlyKnownFiles(dirs.game, after_game);
        if (scenario.list_linked) ExpectLinkIntact(dirs);

        // A later run is not tripped up by what the killed one left: it does the job.
        const int rerun = RunTraced({"-o", "/dev/null", "-e", "trace=none"}, dirs.program, keys);
        EXPECT_TRUE(WIFEXITED(rerun) && WEXITSTATUS(rerun) == 0) << "a later run failed";
        EXPECT_EQ(ScratchDir::ReadFile(watched), after) << "a later run did not do the job";
        // And it removed what the killed one left.
        ExpectOnlyKnownFiles(dirs.program, after_program, false);
        ExpectOnlyKnownFiles(dirs.game, after_game, false);
        if (scenario.list_linked) ExpectLinkIntact(dirs);
      }
    }
  }

  static void ExpectLinkIntact(const Directories& dirs) {
    const std::string list = dirs.game + "3rdparty.dat";
    EXPECT_TRUE(std::filesystem::is_symlink(list)) << "the list's link was replaced";
    if (std::filesystem::is_symlink(list)) {
      EXPECT_EQ(std::filesystem::read_symlink(list), std::filesystem::path("shared.dat"));
    }
  }

  void LayOut(const Scenario& scenario, const Directories& dirs) {
    EmptyDirectory(dirs.program);
    if (dirs.game != dirs.program) EmptyDirectory(dirs.game);
    scenario.lay_out(dirs);
  }

  // Files present after a kill: those a complete run leaves, those a kill may leave (unless a
  // later run has removed them), and the ones the command started with.
  static void ExpectOnlyKnownFiles(const std::string& directory, const Listing& after,
                                   bool after_a_kill = true) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (after.count(name) || (after_a_kill && MayStayAfterAKill(name)) ||
          name == "3rdparty.dat" || name == "BTQ.CFG") {
        continue;
      }
      ADD_FAILURE() << "left in " << directory << ": " << name;
    }
  }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
  ScratchDir log_;
};

std::string UninstallKeys(const Directories& dirs) { return "2" + dirs.game + "\n5"; }

void LayOutListWithEntry(const Directories& dirs) {
  WriteFile(dirs.game + "3rdparty.dat", OtherModules(40) + dirs.program + "BTQ.EXE * " + dirs.game +
                                            "\r\n`0Beyond The Quarry\r\n" + OtherModules(40));
}

// Several read buffers of the list, and more than one write buffer of the copy.
void LayOutLargeListWithEntry(const Directories& dirs) {
  WriteFile(dirs.game + "3rdparty.dat", OtherModules(1700) + dirs.program + "BTQ.EXE * " +
                                            dirs.game + "\r\n`0Beyond The Quarry\r\n" +
                                            OtherModules(1700));
}

const Scenario kUninstall = {"uninstall", LayOutListWithEntry, UninstallKeys, "3rdparty.dat", true};
const Scenario kUninstallLarge = {"uninstall of a list larger than the buffers",
                                  LayOutLargeListWithEntry, UninstallKeys, "3rdparty.dat", true};

const Scenario kConfigure = {
    "configure over an earlier settings file",
    [](const Directories& dirs) {
      WriteFile(dirs.program + "BTQ.CFG", "Old BBS\r\nOld Owner\r\n99\r\n0\r\nOld Ghetto\r\n");
    },
    [](const Directories&) -> std::string { return "3Night Owl BBS\nSal\n25\nEastside\ny5"; },
    "BTQ.CFG", false};

std::string InstallKeys(const Directories& dirs) { return "1" + dirs.game + "\n5"; }

std::string EntryOf(const Directories& dirs) {
  return dirs.program + "BTQ.EXE * " + dirs.game + "\r\n`0Beyond The Quarry\r\n";
}

// A list whose game directory holds it under another name, "shared.dat", and a link to it.
void LayOutLinkedListWithEntry(const Directories& dirs) {
  WriteFile(dirs.game + "shared.dat", OtherModules(40) + EntryOf(dirs) + OtherModules(40));
  std::filesystem::create_symlink("shared.dat", dirs.game + "3rdparty.dat");
}

const Scenario kUninstallLinked = {"uninstall through a link",
                                   LayOutLinkedListWithEntry,
                                   UninstallKeys,
                                   "3rdparty.dat",
                                   true,
                                   true};

const std::string kLastLine = "/srv/LAST.EXE * /srv/vorn/";

const Scenario kInstallScenarios[] = {
    // The entry, some 200 characters long, and the line end before it go in one write.
    {"install after a last line without its end",
     [](const Directories& dirs) {
       WriteFile(dirs.game + "3rdparty.dat", OtherModules(3) + kLastLine);
     },
     InstallKeys, "3rdparty.dat", true},
    // The entry takes the Ctrl-Z's place in the copy; the list keeps its tail until the rename.
    {"install where a Ctrl-Z stood",
     [](const Directories& dirs) {
       WriteFile(dirs.game + "3rdparty.dat", OtherModules(3) + "\x1a" + "old junk\r\n");
     },
     InstallKeys, "3rdparty.dat", true},
    {"install where a Ctrl-Z stood far from the end",
     [](const Directories& dirs) {
       WriteFile(dirs.game + "3rdparty.dat", OtherModules(3) + "\x1a" + OtherModules(20));
     },
     InstallKeys, "3rdparty.dat", true},
    {"install through a link",
     [](const Directories& dirs) {
       WriteFile(dirs.game + "shared.dat", OtherModules(3));
       std::filesystem::create_symlink("shared.dat", dirs.game + "3rdparty.dat");
     },
     InstallKeys, "3rdparty.dat", true, true},
};

// A program directory of 150 characters, which makes the entry some 200 characters long.
std::string LongProgramDir(const ScratchDir& base) {
  const std::string dir = base.Dir() + std::string(150, 'p') + "/";
  std::filesystem::create_directory(dir);
  return dir;
}

TEST_F(CrashTest, InstallKilledAtEveryFileCallLeavesTheOldOrTheNewList) {
  const std::string program = LongProgramDir(program_dir_);
  for (const Scenario& scenario : kInstallScenarios) {
    KillAtEveryCall(scenario, {program, game_dir_.Dir()});
  }
}

TEST_F(CrashTest, UninstallOfALinkedListKilledAtEveryFileCall) {
  KillAtEveryCall(kUninstallLinked, {program_dir_.Dir(), game_dir_.Dir()});
}

TEST_F(CrashTest, UninstallOfALinkedListFromAnotherFileSystemKilledAtEveryFileCall) {
  ScratchMount mount("4m");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  KillAtEveryCall(kUninstallLinked, {mount.dir().Dir(), game_dir_.Dir()});
}

TEST_F(CrashTest, UninstallKilledAtEveryFileCallLeavesTheOldOrTheNewList) {
  KillAtEveryCall(kUninstall, {program_dir_.Dir(), game_dir_.Dir()});
}

TEST_F(CrashTest, UninstallOfALargeListKilledAtEveryFileCallLeavesTheOldOrTheNewList) {
  KillAtEveryCall(kUninstallLarge, {program_dir_.Dir(), game_dir_.Dir()});
}

TEST_F(CrashTest, UninstallFromAnotherFileSystemKilledAtEveryFileCall) {
  ScratchMount mount("4m");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  KillAtEveryCall(kUninstall, {mount.dir().Dir(), game_dir_.Dir()});
}

TEST_F(CrashTest, ConfigureKilledAtEveryFileCallLeavesTheOldOrTheNewSettings) {
  KillAtEveryCall(kConfigure, {program_dir_.Dir(), game_dir_.Dir()});
}

}  // namespace
}  // namespace btq::testing
