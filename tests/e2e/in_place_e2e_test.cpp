// A list written where it lies, through a marker: the list bind-mounted into a container and the
// host's side of it (--in-place), on a real ext4 that hands freed file numbers on and a tmpfs that
// fills up. A run is cut short by strace, which kills it at a chosen system call.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/bind_mount.h"
#include "support/loop_ext4.h"
#include "support/other_modules.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

constexpr char kListName[] = "3rdparty.dat";

// Writes a file as a program that saves by rename does: a new file, renamed over the name.
void SaveByRename(const std::string& path, const std::string& bytes) {
  const std::string saved = path + ".new";
  {
    std::ofstream out(saved, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
}

// The names in a directory other than the list's.
std::vector<std::string> Beside(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != kListName) names.push_back(name);
  }
  return names;
}

bool HasMarker(const std::string& directory) {
  for (const std::string& name : Beside(directory)) {
    if (name.size() == 12 && name.compare(8, 4, ".MRK") == 0) return true;
  }
  return false;
}

// A word quoted for a POSIX shell.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ino_t NumberOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

dev_t DeviceOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// A module's directory with its program, and the entry it makes in a list of `game_dir`.
struct Module {
  ScratchDir dir;
  Module() { dir.Write("BTQ.EXE", "MZ"); }
  std::string Dir() const { return RealDir(dir.path()); }
  std::string Entry(const std::string& game_dir) const {
    return Dir() + "BTQ.EXE * " + game_dir + "\r\n" + kTitleLine;
  }
};

class InPlaceE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  }

  void SkipWithoutStrace() {
    if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
  }

  static ProgramRun Run(const Module& module, const std::vector<std::string>& arguments) {
    return RunProgram(ProgramPath(), WithModuleDir(module, arguments), module.Dir());
  }

  // Runs `arguments` from `module` under strace, killed at the `number`-th call of `call`; the
  // wait status. A 32-bit system makes the 64-bit call of that name (ftruncate64).
  static int RunKilledAt(const Module& module, const std::vector<std::string>& arguments,
                         const std::string& call, int number) {
    const std::string calls = "/^" + call + "(64)?$";
    return TracedRun(ProgramPath(),
                     {"-o", "/dev/null", "-e", "trace=" + calls, "-e",
                      "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(number)},
                     module.Dir(), "", "/dev/null", WithModuleDir(module, arguments))
        .Wait();
  }

  static std::vector<std::string> WithModuleDir(const Module& module,
                                                const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"-C", module.Dir()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }

  // Which fsync of a run of `arguments` syncs a file named `name`, by strace's names of the
  // descriptors (-y); 0 when none does.
  int SyncOf(const Module& module, const std::vector<std::string>& arguments,
             const std::string& name) {
    const std::string log = logs_.File("syncs");
    const int status = TracedRun(ProgramPath(), {"-o", log, "-y", "-e", "trace=fsync"},
                                 module.Dir(), "", "/dev/null", WithModuleDir(module, arguments))
                           .Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    std::ifstream in(log);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find("fsync(") == std::string::npos) continue;
      ++number;
      if (line.find("/" + name + ">") != std::string::npos) return number;
    }
    return 0;
  }

  ScratchDir logs_;
};

// A run on a list bind-mounted from ext4 is killed at the list's sync; the container goes away;
// on the host the list is saved twice by rename, one line taken out, then one added, and ext4
// hands the number of the list the run wrote to the second new file. The marker names that
// earlier file by its birth and generation too: the next Install, of another module, does not
// write the earlier replace over the host's list, says that its marker is a leftover, and removes
// it and its copy.
TEST_F(InPlaceE2eTest, AMarkerOfAnEarlierFileOfTheListsNumberIsNotFinished) {
  SkipWithoutStrace();
  LoopExt4 host;
  if (!host.Mounted()) GTEST_SKIP() << host.WhyNot();
  ScratchDir game;
  const std::string game_dir = RealDir(game.path());
  const std::string list = game.File(kListName);
  const std::string host_list = host.dir().File(kListName);
  const Module first;
  const Module second;
  const std::string before = OtherModules(3);
  const std::vector<std::string> install = {"install", game_dir};

  // The fsync that makes the list durable, found in a run without a kill.
  host.dir().Write(kListName, before);
  game.Write(kListName, "");
  int list_sync = 0;
  {
    const BindMountedFile bound(host_list, list);
    ASSERT_TRUE(bound.Mounted());
    list_sync = SyncOf(first, install, kListName);
  }
  ASSERT_GT(list_sync, 0) << "no fsync of the list in a run without a kill";
  for (const std::string& name : Beside(game.Dir())) std::filesystem::remove(game.File(name));
  SaveByRename(host_list, before);
  const ino_t number = NumberOf(host_list);
  {
    const BindMountedFile bound(host_list, list);
    ASSERT_TRUE(bound.Mounted());
    const int status = RunKilledAt(first, install, "fsync", list_sync);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(HasMarker(game.Dir())) << "the kill left no marker";
  }

  // The host's own edits, each saved by rename.
  const std::string edited = OtherModules(1) + OtherModules(3).substr(OtherModules(2).size());
  SaveByRename(host_list, edited);
  const std::string added = edited + "/srv/bbs/doors/late/LATE.EXE * /srv/bbs/vorn/\r\n`0Late\r\n";
  SaveByRename(host_list, added);
  if (NumberOf(host_list) != number) {
    GTEST_SKIP() << "ext4 did not hand the list's number on to the second new file here";
  }

  const BindMountedFile bound(host_list, list);
  ASSERT_TRUE(bound.Mounted());
  const ProgramRun run = Run(second, install);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, OutLine(kInstalled)) << run.err;
  EXPECT_NE(run.err.find("left by a cut replace of an earlier file of the list's number"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(host.dir().Read(kListName), added + second.Entry(game_dir));
  EXPECT_TRUE(Beside(game.Dir()).empty())
      << "left beside the list: " << ::testing::PrintToString(Beside(game.Dir()));
}

// A replace in place of a list on ext4 is cut; the file system is mounted again through another
// loop device, which gives it another device number, and the list is bind-mounted again. The
// marker names the list by its birth and generation, which stay: the next run finishes the
// replace instead of leaving the list torn for good.
TEST_F(InPlaceE2eTest, AListMountedAgainWithAnotherDeviceNumberHasItsCutReplaceFinished) {
  SkipWithoutStrace();
  LoopExt4 host;
  if (!host.Mounted()) GTEST_SKIP() << host.WhyNot();
  ScratchDir game;
  const std::string game_dir = RealDir(game.path());
  const std::string list = game.File(kListName);
  const Module module;
  const std::string before = OtherModules(20) + module.Entry(game_dir) + OtherModules(20, "late");
  const std::string after = OtherModules(20) + OtherModules(20, "late");
  const std::vector<std::string> uninstall = {"uninstall", game_dir};

  host.dir().Write(kListName, before);
  game.Write(kListName, "");
  {
    const BindMountedFile bound(host.dir().File(kListName), list);
    ASSERT_TRUE(bound.Mounted());
    // Written over from its start, and killed before it is cut to the new length: torn.
    const int status = RunKilledAt(module, uninstall, "ftruncate", 1);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string torn = host.dir().Read(kListName);
    ASSERT_TRUE(torn != before && torn != after) << "the kill did not tear the list";
    ASSERT_TRUE(HasMarker(game.Dir()));
  }
  const dev_t device = DeviceOf(host.dir().File(kListName));
  ASSERT_TRUE(host.MountAnew()) << host.WhyNot();
  if (DeviceOf(host.dir().File(kListName)) == device) {
    GTEST_SKIP() << "the file system mounted anew kept its device number";
  }

  const BindMountedFile bound(host.dir().File(kListName), list);
  ASSERT_TRUE(bound.Mounted());
  const ProgramRun run = Run(module, uninstall);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, OutLine(kNotInstalled)) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(host.dir().Read(kListName), after);
  EXPECT_TRUE(Beside(game.Dir()).empty())
      << "left beside the list: " << ::testing::PrintToString(Beside(game.Dir()));
}

// A mounted list whose new length needs room the disk does not have: the run stops with 101 before
// a byte of the list is overwritten or a marker made, and a run once there is room does the job.
// The list lies on a 16 KB tmpfs, filled up, and bind-mounted; or on a plain disk under a file-size
// limit that the new list passes.
TEST_F(InPlaceE2eTest, NoRoomForTheNewListStopsTheRunBeforeAnythingIsOverwritten) {
  struct Row {
    const char* name;
    bool full_tmpfs;
    const char* cause;
  };
  const Row rows[] = {
      {"a full tmpfs", true, "no space left"},
      {"a file-size limit", false, "file too large"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchMount small("16k");
    if (!small.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
    ScratchDir plain;
    const ScratchDir& host = row.full_tmpfs ? small.dir() : plain;
    ScratchDir game;
    const std::string game_dir = RealDir(game.path());
    const Module module;
    // Short of a page by less than the entry, so that the new list needs one more.
    std::string before = OtherModules(60) + "X.EXE\r\n";
    before += std::string(4096 - 40 - before.size() % 4096, 'x') + "\r\n";
    host.Write(kListName, before);
    if (row.full_tmpfs) {
      std::ofstream filler(host.File("filler"), std::ios::binary);
      const std::string block(512, 'f');
      while (filler.write(block.data(), block.size())) filler.flush();
    }
    game.Write(kListName, "");
    const BindMountedFile bound(host.File(kListName), game.File(kListName));
    ASSERT_TRUE(bound.Mounted());
    const std::string install = ShellQuoted(ProgramPath()) + " -C " + ShellQuoted(module.Dir()) +
                                " install " + ShellQuoted(game_dir);
    // ulimit -f counts blocks of 512 bytes: the old list fits, the new one does not.
    const std::string limit =
        row.full_tmpfs ? "" : "ulimit -f " + std::to_string(before.size() / 512 + 1) + "; ";
    const ProgramRun run = RunProgram("/bin/sh", {"-c", limit + "exec " + install}, module.Dir());
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_NE(run.err.find(row.cause), std::string::npos) << run.err;
    EXPECT_EQ(host.Read(kListName), before) << "the list was written to";
    EXPECT_TRUE(Beside(game.Dir()).empty())
        << "left beside the list: " << ::testing::PrintToString(Beside(game.Dir()));

    if (row.full_tmpfs) std::filesystem::remove(host.File("filler"));
    const ProgramRun later = Run(module, {"install", game_dir});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(host.Read(kListName), before + module.Entry(game_dir));
  }
}

// The host's side of a list bind-mounted into a container: --in-place writes the host's file where
// it lies, so the container's name still has it. A run cut short leaves its marker and copy
// beside the name it used, where only the runs on that side look, and the next run there
// finishes the change first; the other side's directory holds nothing of it.
TEST_F(InPlaceE2eTest, EachSideOfABindMountFinishesTheReplaceCutOnIt) {
  SkipWithoutStrace();
  struct Row {
    const char* name;
    bool cut_on_the_host;
    bool next_in_place;  // the next run, on the same side, with --in-place
  };
  const Row rows[] = {
      {"a cut on the host, then a run there with --in-place", true, true},
      {"a cut on the host, then a run there without it", true, false},
      {"a cut in the container, then a run there", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir host;
    ScratchDir container;
    const std::string host_dir = RealDir(host.path());
    const std::string container_dir = RealDir(container.path());
    const Module module;
    const std::string& cut_dir = row.cut_on_the_host ? host_dir : container_dir;
    const std::string& other_dir = row.cut_on_the_host ? container_dir : host_dir;
    const std::string entry = module.Entry(cut_dir);
    const std::string before = OtherModules(20) + entry + OtherModules(20, "late");
    const std::string after = OtherModules(20) + OtherModules(20, "late");
    host.Write(kListName, before);
    container.Write(kListName, "");
    const BindMountedFile bound(host.File(kListName), container.File(kListName));
    ASSERT_TRUE(bound.Mounted());

    std::vector<std::string> uninstall = {"uninstall", cut_dir};
    if (row.cut_on_the_host) uninstall.insert(uninstall.begin() + 1, "--in-place");
    const int status = RunKilledAt(module, uninstall, "ftruncate", 1);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string torn = host.Read(kListName);
    ASSERT_TRUE(torn != before && torn != after) << "the kill did not tear the list";
    EXPECT_TRUE(HasMarker(cut_dir)) << "no marker beside the name the run used";
    EXPECT_TRUE(Beside(other_dir).empty()) << "the other side holds something of the replace";

    std::vector<std::string> next = {"uninstall", cut_dir};
    if (row.next_in_place) next.insert(next.begin() + 1, "--in-place");
    const ProgramRun run = Run(module, next);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, OutLine(kNotInstalled)) << run.err;
    EXPECT_EQ(host.Read(kListName), after);
    EXPECT_EQ(NumberOf(host.File(kListName)), NumberOf(container.File(kListName)))
        << "the two names are no longer one file";
    EXPECT_EQ(container.Read(kListName), after);
    EXPECT_TRUE(Beside(host_dir).empty()) << ::testing::PrintToString(Beside(host_dir));
    EXPECT_TRUE(Beside(container_dir).empty()) << ::testing::PrintToString(Beside(container_dir));
  }
}

// Install and Uninstall with --in-place from the host: the file the container's name is mounted
// on gets the change, and nothing is left beside either name.
TEST_F(InPlaceE2eTest, InPlaceFromTheHostKeepsTheContainersFile) {
  ScratchDir host;
  ScratchDir container;
  const std::string host_dir = RealDir(host.path());
  const Module module;
  host.Write(kListName, OtherModules(3));
  container.Write(kListName, "");
  const BindMountedFile bound(host.File(kListName), container.File(kListName));
  ASSERT_TRUE(bound.Mounted());
  const ino_t number = NumberOf(host.File(kListName));

  ProgramRun run = Run(module, {"install", "--in-place", host_dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, OutLine(kInstalled));
  EXPECT_EQ(container.Read(kListName), OtherModules(3) + module.Entry(host_dir));
  run = Run(module, {"uninstall", "--in-place", host_dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, OutLine(kRemoved));
  EXPECT_EQ(container.Read(kListName), OtherModules(3));
  EXPECT_EQ(NumberOf(host.File(kListName)), number);
  EXPECT_TRUE(Beside(host_dir).empty()) << ::testing::PrintToString(Beside(host_dir));
  EXPECT_TRUE(Beside(container.Dir()).empty());
}

}  // namespace
}  // namespace btq::testing
