// How the real program replaces the game's list when something is wrong around it: a link
// re-pointed during a run, a file put at the copy's name, a Ctrl-Z far from the end, a list with
// two names, an access list and extended attributes, an entry too long for its line, and a writer
// faster than the copy. Where another program must act in the middle of a run, the run is held
// there by strace's delay injection, and the other program acts at several moments of the hold.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "support/bind_mount.h"
#include "support/file_locks.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kTooLong[] = "Entry longer than 255 characters, igm NOT installed!";
constexpr char kListName[] = "3rdparty.dat";
constexpr char kOthers[] = "SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n";

// Install or Uninstall, and what tells that it did its job.
struct Command {
  const char* name;
  char key;
  const char* prompt;
  const char* done;
  bool adds;  // Install adds the entry, Uninstall takes it out
};
constexpr Command kCommands[] = {
    {"install", '1', kInstallPrompt, kInstalled, true},
    {"uninstall", '2', kUninstallPrompt, kRemoved, false},
};

// Runs a shell command, quietly; whether it succeeded.
// What a shell command prints.
std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, n);
    }
    pclose(pipe);
  }
  return output;
}

class ListEditE2eTest : public ::testing::Test {
 protected:
  // The program directory holds the module's program, as the menu's Install wants.
  ListEditE2eTest() { program_dir_.Write("BTQ.EXE", "MZ"); }
  // Whether the program directory holds nothing but the module's program.
  bool ProgramDirUntouched() const {
    return ScratchDir::ListDirectory(program_dir_.Dir()) == ScratchDir::Listing{{"BTQ.EXE", "MZ"}};
  }

  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string Entry() const {
    return RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() + "\r\n`0Beyond The Quarry\r\n";
  }
  // A list the command changes, and the list once changed.
  std::string Before(const Command& command, const std::string& others) const {
    return command.adds ? others : others + Entry();
  }
  std::string After(const Command& command, const std::string& others) const {
    return command.adds ? others + Entry() : others;
  }
  Outcome Run(const Command& command) {
    return RunCommand(command.key, command.prompt, GameDir(),
                      {.directory = program_dir_.path().string()});
  }

  // The command started in the background with strace's options `hold`, its keys through a pipe.
  std::unique_ptr<TracedRun> Start(const Command& command, const std::vector<std::string>& hold) {
    std::vector<std::string> options = {"-o", "/dev/null"};
    options.insert(options.end(), hold.begin(), hold.end());
    return std::make_unique<TracedRun>(ProgramPath(), options, program_dir_.path().string(),
                                       std::string(1, command.key) + GameDir() + "\n5",
                                       logs_.File("shown"));
  }
  std::string Shown() const { return logs_.Read("shown"); }

  // Held for a while once its copy is written and synced, before the check ahead of the rename.
  static std::vector<std::string> HeldAfterTheCopysSync() {
    return {"-e", "trace=fsync", "-e", "inject=fsync:delay_exit=1500000:when=1"};
  }
  // Moments into the hold at which the other program acts.
  static constexpr std::chrono::milliseconds kMoments[] = {0ms, 500ms, 1000ms};

  void SkipWithoutStrace() {
    if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
  }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
  ScratchDir logs_;
};

TEST_F(ListEditE2eTest, ALinkRePointedDuringTheRunHasTheNewTargetChangedAndTheOldOneKept) {
  // The list is a link to a file in one directory; while the run waits before its rename, the
  // link is pointed at a file in another directory. The old target must keep every line, and the
  // new one gets the change, with its copy made beside it.
  SkipWithoutStrace();
  if (IsSkipped()) return;
  ScratchDir first;
  ScratchDir second;
  const std::string link = game_dir_.File(kListName);
  for (const Command& command : kCommands) {
    for (const auto moment : kMoments) {
      SCOPED_TRACE(std::string(command.name) + ", re-pointed " + std::to_string(moment.count()) +
                   " ms into the hold");
      const std::string old_target = Before(command, "OLD.EXE\r\n`0Old\r\n");
      const std::string new_target = Before(command, "NEW.EXE\r\n`0New\r\n");
      first.Write("a.dat", old_target);
      second.Write("b.dat", new_target);
      std::filesystem::remove(link);
      std::filesystem::create_symlink(first.File("a.dat"), link);

      auto run = Start(command, HeldAfterTheCopysSync());
      const std::uintmax_t copy_size = After(command, "OLD.EXE\r\n`0Old\r\n").size();
      ASSERT_TRUE(WaitUntil([&] {
        std::error_code none;
        return std::filesystem::file_size(CopyIn(first.path()), none) == copy_size;
      })) << "the held run never finished its copy";
      std::this_thread::sleep_for(moment);
      std::filesystem::remove(link);
      std::filesystem::create_symlink(second.File("b.dat"), link);

      const int status = run->Wait();
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << Shown();
      EXPECT_NE(Shown().find(command.done), std::string::npos) << Shown();
      EXPECT_EQ(first.Read("a.dat"), old_target);
      EXPECT_EQ(second.Read("b.dat"), After(command, "NEW.EXE\r\n`0New\r\n"));
      EXPECT_EQ(std::filesystem::read_symlink(link), second.File("b.dat"));
      EXPECT_EQ(CopyIn(first.path()), "");
      EXPECT_EQ(CopyIn(second.path()), "");
      EXPECT_TRUE(ProgramDirUntouched());
    }
  }
}

TEST_F(ListEditE2eTest, AFileRenamedOntoTheCopysNameIsRefusedWith5AfterTheRename) {
  // Someone who may write the game's directory puts a file of their own at the copy's name once
  // the copy is synced: the rename, which goes by name, moves that file in. The run must not say
  // it did its job; it stops with error 5.
  SkipWithoutStrace();
  if (IsSkipped()) return;
  for (const Command& command : kCommands) {
    for (const auto moment : kMoments) {
      SCOPED_TRACE(std::string(command.name) + ", renamed " + std::to_string(moment.count()) +
                   " ms into the hold");
      game_dir_.Write(kListName, Before(command, kOthers));
      auto run = Start(command, HeldAfterTheCopysSync());
      const std::uintmax_t copy_size = After(command, kOthers).size();
      ASSERT_TRUE(WaitUntil([&] {
        std::error_code none;
        return std::filesystem::file_size(CopyIn(game_dir_.path()), none) == copy_size;
      })) << "the held run never finished its copy";
      std::this_thread::sleep_for(moment);
      game_dir_.Write("planted", "PLANTED.EXE\r\n");
      ASSERT_EQ(std::rename(game_dir_.File("planted").c_str(), CopyIn(game_dir_.path()).c_str()),
                0);

      const int status = run->Wait();
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 5) << Shown();
      EXPECT_NE(Shown().find("Runtime error 005 at "), std::string::npos) << Shown();
      EXPECT_EQ(Shown().find(command.done), std::string::npos) << Shown();
      std::error_code none;
      std::filesystem::remove(CopyIn(game_dir_.path()), none);
    }
  }
}

TEST_F(ListEditE2eTest, TheEntryGoesWhereTheFirstCtrlZStandsHoweverFarFromTheEnd) {
  // Behind a Ctrl-Z the game reads nothing: an entry written after it would never count, and
  // every Install would add another.
  const std::string tail = "\x1a" + std::string(300, 'x') + "\r\n\x1aMORE\r\n";
  game_dir_.Write(kListName, "SOME.EXE\r\n`0Some Module\r\n" + tail);
  const Command& install = kCommands[0];
  const Command& uninstall = kCommands[1];
  Outcome outcome = Run(install);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), "SOME.EXE\r\n`0Some Module\r\n" + Entry());
  outcome = Run(install);
  EXPECT_NE(outcome.text.find(kAlreadyInstalled), std::string::npos) << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), "SOME.EXE\r\n`0Some Module\r\n" + Entry());
  outcome = Run(uninstall);
  EXPECT_NE(outcome.text.find(kRemoved), std::string::npos) << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), "SOME.EXE\r\n`0Some Module\r\n");
}

TEST_F(ListEditE2eTest, AListWithTwoNamesIsRefusedWith5AndBothKeepIt) {
  // Replacing one name of a hard-linked list would leave the other name with the old list.
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::string list = Before(command, kOthers);
    game_dir_.Write(kListName, list);
    std::filesystem::remove(game_dir_.File("node2.dat"));
    ASSERT_EQ(link(game_dir_.File(kListName).c_str(), game_dir_.File("node2.dat").c_str()), 0);
    const Outcome outcome = Run(command);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_TRUE(EndsWithRuntimeError(outcome.text, 5)) << outcome.text;
    EXPECT_EQ(outcome.text.find(command.done), std::string::npos);
    EXPECT_EQ(game_dir_.Read(kListName), list);
    EXPECT_EQ(std::filesystem::hard_link_count(game_dir_.File(kListName)), 2u);
    EXPECT_EQ(CopyIn(game_dir_.path()), "");
  }
}

TEST_F(ListEditE2eTest, TheNewListKeepsTheAccessListAndExtendedAttributesAndNoMore) {
  // The game's directory has a default access list that would let others write a new file.
  if (!Shell("command -v setfacl && command -v getfacl && command -v setfattr")) {
    GTEST_SKIP() << "setfacl, getfacl or setfattr is not installed (packages acl and attr)";
  }
  const std::string list = game_dir_.File(kListName);
  game_dir_.Write(kListName, "probe\r\n");
  if (!Shell("setfacl -m u:nobody:rw " + list) || !Shell("setfattr -n user.probe -v 1 " + list)) {
    GTEST_SKIP() << "the scratch directory's file system keeps no access lists or attributes";
  }
  ASSERT_TRUE(Shell("setfacl -d -m o::rw " + game_dir_.Dir()));
  struct Row {
    const char* name;
    const char* acl;  // setfacl's entries for the list, after chmod 0640; none: no access list
    std::uint32_t mode;
  };
  const Row rows[] = {
      // The group may only read; a user of its own may write, so the mask, which the permission
      // bits show as the group's, allows writing. A copy given the permission bits alone would
      // let the whole group write the list and shut that user out.
      {"an access list", "u:nobody:rw,g::r,m::rw", 0660},
      // Nothing of the directory's default may come in.
      {"no access list", nullptr, 0640},
  };
  const std::string acl = "getfacl -cp " + list;
  const std::string attributes = "getfattr -d -m '^user\\.' --absolute-names " + list;
  for (const Command& command : kCommands) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(command.name) + ", " + row.name);
      game_dir_.Write(kListName, Before(command, kOthers));
      ASSERT_TRUE(Shell("setfacl -b " + list + " && chmod 0640 " + list));
      if (row.acl != nullptr) {
        ASSERT_TRUE(Shell("setfacl -m " + std::string(row.acl) + " " + list));
      }
      ASSERT_TRUE(Shell("setfattr -n user.origin -v node1 " + list));
      const std::string acl_before = ShellOutput(acl);
      const std::string attributes_before = ShellOutput(attributes);
      ASSERT_NE(attributes_before.find("user.origin"), std::string::npos) << attributes_before;
      const Outcome outcome = Run(command);
      EXPECT_EQ(outcome.status, 0) << outcome.text;
      EXPECT_EQ(game_dir_.Read(kListName), After(command, kOthers));
      EXPECT_EQ(ShellOutput(acl), acl_before);
      EXPECT_EQ(ShellOutput(attributes), attributes_before);
      struct stat info {};
      ASSERT_EQ(stat(list.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, row.mode);
    }
  }
}

// A ramfs mounted on a scratch directory: a file system that keeps no extended attributes.
class RamFs {
 public:
  RamFs() { mounted_ = mount("ramfs", dir_.path().c_str(), "ramfs", 0, "mode=1777") == 0; }
  ~RamFs() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  std::string Dir() const { return RealDir(dir_.path()); }

 private:
  ScratchDir dir_;
  bool mounted_ = false;
};

TEST_F(ListEditE2eTest, AFileSystemWithoutExtendedAttributesStillWorks) {
  RamFs ramfs;
  if (!ramfs.Mounted()) GTEST_SKIP() << "mounting a ramfs needs root (or CAP_SYS_ADMIN)";
  const std::string dir = ramfs.Dir();
  std::ofstream(dir + "probe") << "x";
  ASSERT_FALSE(Shell("setfattr -n user.probe -v 1 " + dir + "probe"))
      << "this ramfs keeps attributes";
  std::filesystem::remove(dir + "probe");
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::string entry =
        RealDir(program_dir_.path()) + "BTQ.EXE * " + dir + "\r\n`0Beyond The Quarry\r\n";
    std::ofstream(dir + kListName, std::ios::binary) << (command.adds ? kOthers : kOthers + entry);
    const Outcome outcome =
        RunCommand(command.key, command.prompt, dir, {.directory = program_dir_.path().string()});
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    EXPECT_NE(outcome.text.find(command.done), std::string::npos) << outcome.text;
    EXPECT_EQ(ScratchDir::ReadFile(dir + kListName),
              command.adds ? kOthers + entry : std::string(kOthers));
  }
}

TEST_F(ListEditE2eTest, AnEntryThatWouldBeCutIsRefusedAndTheMessageSaysWhy) {
  // A module directory so deep that its entry would be longer than 255 characters: cut, it would
  // name a directory that is not there.
  const std::filesystem::path deep = program_dir_.path() / std::string(200, 'm');
  std::filesystem::create_directory(deep);
  std::ofstream(deep / "BTQ.EXE") << "";
  const std::string entry = RealDir(deep) + "BTQ.EXE * " + GameDir();
  ASSERT_GT(entry.size(), 255u);
  game_dir_.Write(kListName, kOthers);
  const Outcome outcome = RunCommand('1', kInstallPrompt, GameDir(), {.directory = deep.string()});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.text.find(std::string(kInstallPrompt) + GameDir() + "\r\n\r\n" + kTooLong +
                              "\r\n\r\n" + kPause),
            std::string::npos)
      << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), kOthers);
  EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);

  // From a script: the same line, and the status of data the program cannot take.
  const ProgramRun run = RunProgram(ProgramPath(), {"install", GameDir()}, deep.string());
  EXPECT_EQ(run.status, 65);
  EXPECT_EQ(run.out, std::string(kTooLong) + "\n");
  EXPECT_EQ(run.err, "btqcfg: " + GameDir() + kListName +
                         ": the entry would be longer than 255 characters, as the module and "
                         "game directories are too long together\n");
  EXPECT_EQ(game_dir_.Read(kListName), kOthers);
}

TEST_F(ListEditE2eTest, AWriterFasterThanTheCopyIsNotFollowed) {
  // Another program appends to the list faster than the run reads it: each read of the list is
  // held for 10 ms by strace (64 KiB per 10 ms), and the writer appends 64 KiB every 8 ms. A copy
  // that followed the list for as long as it grows would go on for as long as the writer does, up
  // to the writer's cap here; each copy stops at the size the list had when it began, and after
  // three copies that the list outran, the run gives up with error 5 while the writer is still
  // writing. Every line stays.
  SkipWithoutStrace();
  if (IsSkipped()) return;
  const std::string chunk = [] {
    std::string lines;
    while (lines.size() < (64 << 10)) lines += "/srv/busy/LINE.EXE * /srv/vorn/\r\n";
    return lines;
  }();
  constexpr std::uintmax_t kWriterCap = std::uintmax_t{64} << 20;
  const std::string list_name = game_dir_.File(kListName);
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const std::string list = Before(command, kOthers);
    game_dir_.Write(kListName, list);
    std::atomic<bool> run_ended{false};
    std::atomic<bool> writer_capped{false};
    std::atomic<std::uintmax_t> appended{0};
    std::thread writer([&] {
      std::ofstream out(list_name, std::ios::binary | std::ios::app);
      while (!run_ended) {
        if (appended >= kWriterCap) {
          writer_capped = true;
          return;
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        out.flush();
        appended += chunk.size();
        std::this_thread::sleep_for(8ms);
      }
    });
    auto run =
        Start(command, {"-P", list_name, "-e", "trace=read", "-e", "inject=read:delay_exit=10000"});
    const int status = run->Wait();
    const bool capped_before_the_end = writer_capped;
    run_ended = true;
    writer.join();
    EXPECT_FALSE(capped_before_the_end) << "the run followed the writer to its cap";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5) << Shown();
    EXPECT_NE(Shown().find("Runtime error 005 at "), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find(command.done), std::string::npos);
    const std::string now = game_dir_.Read(kListName);
    EXPECT_EQ(now.size(), list.size() + appended.load());
    EXPECT_EQ(now.substr(0, list.size()), list);
    EXPECT_EQ(CopyIn(game_dir_.path()), "");
    EXPECT_TRUE(ProgramDirUntouched());
  }
}

TEST_F(ListEditE2eTest, AListReplacedByARenameRightAfterItsLockIsLockedAnewAndChanged) {
  // Another program renames a new list over the name just after the run has locked the old one
  // and checked its name: the locked file then has no name at all. The run must lock the new list
  // and look again, not call the list one "with more than one name". Held after each of the
  // looks at the list that follow its lock (newfstatat on 64-bit systems, statx on 32-bit ones).
  SkipWithoutStrace();
  if (IsSkipped()) return;
  const std::string list_name = game_dir_.File(kListName);
  for (const Command& command : kCommands) {
    for (const int call : {4, 5, 6}) {
      SCOPED_TRACE(std::string(command.name) + ", held after look number " + std::to_string(call));
      for (const auto& file : std::filesystem::directory_iterator(game_dir_.path())) {
        std::filesystem::remove(file.path());
      }
      game_dir_.Write(kListName, Before(command, kOthers));
      auto run = Start(
          command, {"-P", list_name, "-e", "trace=?newfstatat,statx", "-e",
                    "inject=?newfstatat,statx:delay_exit=1500000:when=" + std::to_string(call)});
      ASSERT_TRUE(WaitUntil([&] { return Locked(list_name); })) << "the run never locked the list";
      std::this_thread::sleep_for(300ms);
      game_dir_.Write("new.dat", Before(command, "NEW.EXE\r\n`0New\r\n"));
      ASSERT_EQ(std::rename(game_dir_.File("new.dat").c_str(), list_name.c_str()), 0);
      const int status = run->Wait();
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << Shown();
      EXPECT_NE(Shown().find(command.done), std::string::npos) << Shown();
      EXPECT_EQ(game_dir_.Read(kListName), After(command, "NEW.EXE\r\n`0New\r\n"));
      EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
    }
  }
}

TEST_F(ListEditE2eTest, AnImmutableOrAppendOnlyListIsRefusedSayingSo) {
  // chattr's attributes keep even root from replacing the list; the reason must say which, not
  // "permission denied", and nothing may be written.
  if (!Shell("command -v chattr")) GTEST_SKIP() << "chattr is not installed (e2fsprogs)";
  const std::string list = game_dir_.File(kListName);
  game_dir_.Write(kListName, "probe\r\n");
  if (!Shell("chattr +i " + list)) {
    GTEST_SKIP() << "the scratch directory's file system keeps no such attributes, or this is "
                    "not root";
  }
  Shell("chattr -i " + list);
  std::ofstream(program_dir_.File("BTQ.EXE")) << "";
  struct Row {
    const char* flag;
    const char* reason;
  };
  for (const Row& row : {Row{"i", "immutable"}, Row{"a", "append-only"}}) {
    for (const Command& command : kCommands) {
      SCOPED_TRACE(std::string(command.name) + ", " + row.reason);
      const std::string before = Before(command, kOthers);
      game_dir_.Write(kListName, before);
      ASSERT_TRUE(Shell(std::string("chattr +") + row.flag + " " + list));
      const ProgramRun run =
          RunProgram(ProgramPath(), {"-C", RealDir(program_dir_.path()), command.name, GameDir()},
                     program_dir_.path().string());
      Shell(std::string("chattr -") + row.flag + " " + list);
      EXPECT_EQ(run.status, 5) << run.out;
      EXPECT_NE(run.err.find(list), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
      EXPECT_EQ(game_dir_.Read(kListName), before);
      EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
    }
  }
}

TEST_F(ListEditE2eTest, AListMountedOnItsNameIsChangedWhereItLiesOrLeftAsItIs) {
  // The file on the host is the one the container's game reads: it gets the change, and nothing
  // is left beside either name. Mounted read-only, the list is found unwritable when it is opened
  // to be written over, before its marker is made: the run stops, and neither a marker nor the
  // copy is left for the next run to finish with.
  struct Row {
    const char* name;
    bool read_only;
    int status;
  };
  for (const Row& row : {Row{"writable", false, 0}, Row{"read-only", true, 150}}) {
    for (const Command& command : kCommands) {
      SCOPED_TRACE(std::string(row.name) + ", " + command.name);
      ScratchDir host;
      host.Write(kListName, Before(command, kOthers));
      game_dir_.Write(kListName, "");
      BindMountedFile bound(host.File(kListName), game_dir_.File(kListName));
      if (!bound.Mounted()) GTEST_SKIP() << "a bind mount needs root (or CAP_SYS_ADMIN)";
      if (row.read_only && !bound.MakeReadOnly()) {
        GTEST_SKIP() << "the bind mount cannot be made read-only here";
      }
      ASSERT_EQ(game_dir_.Read(kListName), Before(command, kOthers));
      const Outcome outcome = Run(command);
      EXPECT_EQ(outcome.status, row.status) << outcome.text;
      const std::string shown = row.read_only ? "Runtime error 150 at " : command.done;
      EXPECT_NE(outcome.text.find(shown), std::string::npos) << outcome.text;
      const std::string after = row.read_only ? Before(command, kOthers) : After(command, kOthers);
      EXPECT_EQ(game_dir_.Read(kListName), after);
      EXPECT_EQ(host.Read(kListName), after);
      EXPECT_EQ(ScratchDir::ListDirectory(game_dir_.Dir()).size(), 1u);
      EXPECT_EQ(ScratchDir::ListDirectory(host.Dir()).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace btq::testing
