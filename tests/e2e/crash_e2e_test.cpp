// Crash consistency of the real program: Install, Uninstall and Configure are killed with SIGKILL
// at each file system call in turn (strace stops the program at the N-th call of one kind), and
// every time the list and the settings file must be exactly the old or exactly the new one, and a
// later run must still do the job. The keys come through a pipe, which the program reads like a
// terminal but with LF as a line end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/bind_mount.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

// The calls by which the program reads and changes files (and, on the way, the terminal).
constexpr char kFileCalls[] =
    "openat,read,write,lseek,close,fsync,ftruncate,rename,unlink,fchmod,fchown,newfstatat,"
    "fstat,statx,access,flock,fcntl,readlink";

// Runs the program under strace with `strace_options`, in `directory`, typing `keys` through a
// pipe. Returns the wait status, which is strace's: it ends as the program did.
int RunTraced(const std::vector<std::string>& strace_options, const std::string& directory,
              const std::string& keys) {
  return TracedRun(ProgramPath(), strace_options, directory, keys).Wait();
}

// The name of the system call on a line of strace's log, "PID NAME(ARGUMENTS) = RESULT"; empty
// for other lines (signals, exits), which have no '('.
std::string CallName(const std::string& line) {
  const std::size_t name_start = line.find_first_not_of("0123456789 ");
  const std::size_t name_end = line.find('(');
  if (name_start == std::string::npos || name_end == std::string::npos) return "";
  const std::string name = line.substr(name_start, name_end - name_start);
  if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
    return "";
  }
  return name;
}

// How often the program makes each call of kFileCalls in a run without a kill.
std::map<std::string, int> CountCalls(const std::string& directory, const std::string& keys,
                                      const std::string& log) {
  const int status =
      RunTraced({"-o", log, "-e", std::string("trace=") + kFileCalls}, directory, keys);
  std::map<std::string, int> counts;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return counts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::string name = CallName(line);
    if (!name.empty()) ++counts[name];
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

  // The program directory holds the module's program, as the menu's Install and Configure want.
  void LayOut(const Scenario& scenario, const Directories& dirs) {
    EmptyDirectory(dirs.program);
    if (dirs.game != dirs.program) EmptyDirectory(dirs.game);
    WriteFile(dirs.program + "BTQ.EXE", "MZ");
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
      WriteFile(dirs.program + "BTQ.CFG", SampleSettings::Earlier().File());
    },
    [](const Directories&) { return "3" + SampleSettings().Keys("y", "\n") + "5"; }, "BTQ.CFG",
    false};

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

// A title, the last line of an entry.
const std::string kLastLine = "/srv/LAST.EXE * /srv/vorn/\r\n`0Last";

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

// A list bind-mounted on its name is written where it lies, through a marker beside it that the
// next run finishes from. Install and Uninstall are killed before each system call from the
// marker's making to the end; each time both names must still be the host's file, whose bytes
// are old or new unless a marker stands beside it, and a later run must finish the job and leave
// nothing beside the list on either side.
class InPlaceCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef BTQCFG_SANITIZED
    GTEST_SKIP() << "run in the plain build only: the sanitizers' build would repeat the same "
                    "sweep several times slower under strace";
#else
    if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
    game_dir_.Write("3rdparty.dat", "");
    host_.Write("3rdparty.dat", "");
    bound_ = std::make_unique<BindMountedFile>(host_.File("3rdparty.dat"), List());
    if (!bound_->Mounted()) GTEST_SKIP() << "a bind mount needs root (or CAP_SYS_ADMIN)";
    std::ofstream(program_dir_.File("BTQ.EXE")) << "";
#endif
  }

  std::string ProgramDir() const { return RealDir(program_dir_.path()); }
  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string List() const { return game_dir_.File("3rdparty.dat"); }
  std::string Entry() const {
    return ProgramDir() + "BTQ.EXE * " + GameDir() + "\r\n`0Beyond The Quarry\r\n";
  }

  // One system call of a run: its name and its number among the run's calls of that name.
  struct Call {
    std::string name;
    int number;
  };

  // The calls of a run without a kill from the first that opens a marker (one that makes it, or
  // one that reads it) to the end.
  std::vector<Call> CallsFromTheMarker(const std::string& keys, bool makes_it) {
    const std::string log = logs_.File("calls");
    const int status = RunTraced({"-o", log}, program_dir_.path().string(), keys);
    std::vector<Call> calls;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return calls;
    std::map<std::string, int> numbers;
    bool from_here = false;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      const std::string name = CallName(line);
      if (name.empty()) continue;
      const int number = ++numbers[name];
      if (name == "openat" && line.find(".MRK\"") != std::string::npos &&
          (line.find("O_CREAT") != std::string::npos) == makes_it) {
        from_here = true;
      }
      if (from_here) calls.push_back({name, number});
    }
    return calls;
  }

  static std::vector<std::string> KillAt(const Call& call) {
    return {"-o", "/dev/null",
            "-e", "trace=" + call.name,
            "-e", "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.number)};
  }

  // The names in a directory other than the list's.
  static std::vector<std::string> Beside(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (name != "3rdparty.dat") names.push_back(name);
    }
    return names;
  }
  // Whether a marker stands in `directory`; and whether it is written whole (its one line).
  static bool HasMarker(const std::string& directory, bool* whole) {
    for (const std::string& name : Beside(directory)) {
      if (name.size() == 12 && name.compare(8, 4, ".MRK") == 0) {
        const std::string text = ScratchDir::ReadFile(directory + name);
        *whole = !text.empty() && text.back() == '\n';
        return true;
      }
    }
    *whole = false;
    return false;
  }

  // Lays the list out afresh on the host: the same file, so the mount stays.
  void LayOut(const std::string& list) {
    for (const std::string& name : Beside(game_dir_.Dir()))
      std::filesystem::remove(game_dir_.File(name));
    WriteFile(host_.File("3rdparty.dat"), list);
  }

  void ExpectTheHostsFile() {
    struct stat host {};
    struct stat mounted {};
    ASSERT_EQ(stat(host_.File("3rdparty.dat").c_str(), &host), 0);
    ASSERT_EQ(stat(List().c_str(), &mounted), 0);
    EXPECT_TRUE(host.st_dev == mounted.st_dev && host.st_ino == mounted.st_ino)
        << "the mounted name is no longer the host's file";
    EXPECT_EQ(ScratchDir::ReadFile(List()), host_.Read("3rdparty.dat"));
  }

  // What a kill left: after it, both names are the host's file, which is old or new unless a
  // marker stands beside it, and nothing is beside the host's file.
  struct Left {
    std::string list;
    bool whole_marker = false;  // a marker with its whole line stands beside the list
    std::string what;           // "old", "new" or "torn"
  };
  Left AfterAKill(int status, const std::string& before, const std::string& after) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the program was not killed (status " << status << ")";
    ExpectTheHostsFile();
    Left left;
    left.list = ScratchDir::ReadFile(List());
    const bool marked = HasMarker(game_dir_.Dir(), &left.whole_marker);
    left.what = left.list == before ? "old" : left.list == after ? "new" : "torn";
    EXPECT_TRUE(left.what != "torn" || marked)
        << "the list is torn with no marker beside it (" << left.list.size() << " bytes; old "
        << before.size() << ", new " << after.size() << ")";
    EXPECT_TRUE(Beside(host_.Dir()).empty()) << "something was left beside the host's list";
    return left;
  }

  // The same command run again from a script finishes the job and leaves nothing behind.
  void ExpectTheNextRunFinishes(const std::string& command, const Left& left,
                                const std::string& after, const char* done, const char* undone) {
    const ProgramRun rerun =
        RunProgram(ProgramPath(), {"-C", ProgramDir(), command, GameDir()}, ProgramDir());
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    // Once the list is new, or a whole marker stands for it being so, there is nothing left to
    // do; a marker cut short stands for nothing written over the list yet.
    EXPECT_EQ(rerun.out, OutLine(left.what == "old" && !left.whole_marker ? done : undone))
        << rerun.err;
    EXPECT_EQ(ScratchDir::ReadFile(List()), after) << "a later run did not do the job";
    ExpectTheHostsFile();
    EXPECT_TRUE(Beside(game_dir_.Dir()).empty())
        << "left beside the list: " << ::testing::PrintToString(Beside(game_dir_.Dir()));
    EXPECT_TRUE(Beside(host_.Dir()).empty()) << "something was left beside the host's list";
    EXPECT_TRUE(Beside(program_dir_.Dir()).size() == 1) << "left in the module directory";
  }

  // Kills `command` (install or uninstall) before each call from the marker's making on, with
  // the list `before`; the run without a kill leaves `after`. With `and_the_next_run`, the run
  // that finishes from the first torn list a kill left is killed in turn at each of its calls
  // from its first look at the marker on. Prints how many kills were tried.
  void KillFromTheMarker(const std::string& command, const std::string& before,
                         const std::string& after, const char* done, const char* undone,
                         bool and_the_next_run = false) {
    SCOPED_TRACE(command);
    const std::string keys = (command == "install" ? "1" : "2") + GameDir() + "\n5";
    LayOut(before);
    const std::vector<Call> calls = CallsFromTheMarker(keys, true);
    EXPECT_FALSE(calls.empty()) << "the traced run without a kill failed or made no marker";
    EXPECT_EQ(ScratchDir::ReadFile(List()), after) << "the run without a kill";
    std::map<std::string, int> left;  // what the kills left, how often
    ScratchDir::Listing torn;         // the game directory after the first kill that tore the list
    for (const Call& call : calls) {
      SCOPED_TRACE("killed at " + call.name + " number " + std::to_string(call.number));
      LayOut(before);
      const Left now =
          AfterAKill(RunTraced(KillAt(call), program_dir_.path().string(), keys), before, after);
      ++left[now.what];
      if (now.what == "torn" && torn.empty()) torn = ScratchDir::ListDirectory(game_dir_.Dir());
      ExpectTheNextRunFinishes(command, now, after, done, undone);
    }
    std::printf("%s: killed at %zu calls, leaving the list old %d times, new %d, torn %d\n",
                command.c_str(), calls.size(), left["old"], left["new"], left["torn"]);
    if (!and_the_next_run) return;
    ASSERT_FALSE(torn.empty()) << "no kill tore the list";

    // The torn list, its marker and its copy, as the kill left them.
    const auto lay_out_torn = [&] {
      LayOut(torn["3rdparty.dat"]);
      for (const auto& [name, bytes] : torn) {
        if (name == "3rdparty.dat") continue;
        WriteFile(game_dir_.File(name), bytes);
        std::filesystem::permissions(game_dir_.File(name), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
      }
    };
    lay_out_torn();
    const std::vector<Call> next = CallsFromTheMarker(keys, false);
    EXPECT_FALSE(next.empty()) << "the run after the kill failed or read no marker";
    EXPECT_EQ(ScratchDir::ReadFile(List()), after) << "the run after the kill";
    left.clear();
    for (const Call& call : next) {
      SCOPED_TRACE("the run after the kill killed at " + call.name + " number " +
                   std::to_string(call.number));
      lay_out_torn();
      const Left now =
          AfterAKill(RunTraced(KillAt(call), program_dir_.path().string(), keys), before, after);
      ++left[now.what];
      ExpectTheNextRunFinishes(command, now, after, done, undone);
    }
    std::printf(
        "%s, the run after a kill that tore the list: killed at %zu calls, leaving it "
        "torn %d times, new %d\n",
        command.c_str(), next.size(), left["torn"], left["new"]);
  }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
  ScratchDir host_;
  ScratchDir logs_;
  std::unique_ptr<BindMountedFile> bound_;
};

TEST_F(InPlaceCrashTest, InstallAndUninstallOfAMountedListKilledAtEveryStepOfTheWrite) {
  const std::string others = OtherModules(40);
  KillFromTheMarker("install", others, others + Entry(), kInstalled, kAlreadyInstalled);
  KillFromTheMarker("uninstall", others + Entry(), others, kRemoved, kNotInstalled);
}

TEST_F(InPlaceCrashTest, AMountedListLargerThanABlockKilledAtEveryStepOfTheWrite) {
  // Install where a Ctrl-Z stands far from the end: the list is cut to the new length after its
  // start is written. Uninstall from the middle: written over in several blocks that differ from
  // the old ones, so a kill between them leaves the list torn, and then it is cut; the run that
  // finishes from there is killed at each of its own steps too.
  const std::string others = OtherModules(850);
  KillFromTheMarker("install", others + "\x1a" + OtherModules(1700), others + Entry(), kInstalled,
                    kAlreadyInstalled);
  KillFromTheMarker("uninstall", OtherModules(850) + Entry() + OtherModules(850),
                    OtherModules(850) + OtherModules(850), kRemoved, kNotInstalled, true);
}

}  // namespace
}  // namespace btq::testing
