// Two runs of the program at once, and other programs writing the list meanwhile. One run is held
// at the point that matters by strace's delay injection (between its copy and its rename, at the
// sync of the copy; or between its look for the entry and its copy), and the other run or
// program acts at several moments of that hold. Whatever the timing, a list is only ever exactly
// its old or its new self (a reader samples it all the time), no line another run or program
// wrote is lost, and a run that says it installed or removed did so; a run that cannot have the
// list stops with error 5 and changes nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "support/file_locks.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kRefused[] = "Runtime error 005 at ";
constexpr char kListName[] = "3rdparty.dat";

// How long a held run waits at the call it is held at, in microseconds, as strace takes it.
constexpr char kHold[] = "2000000";
// Moments into the hold at which the other run or program acts.
constexpr std::chrono::milliseconds kMoments[] = {0ms, 500ms, 1000ms, 1400ms};

std::string RealDir(const std::filesystem::path& path) {
  return std::filesystem::canonical(path).string() + "/";
}

std::string EntryLines(const ScratchDir& program_dir, const ScratchDir& game_dir) {
  return RealDir(program_dir.path()) + "BTQ.EXE * " + RealDir(game_dir.path()) +
         "\r\n`0Beyond The Quarry\r\n";
}

std::string OtherModules(const std::string& tag, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += "/srv/" + tag + "/mod" + std::to_string(i) + "/MOD.EXE * /srv/vorn/\r\n`0Module " +
             std::to_string(i) + "\r\n";
  }
  return lines;
}

void AppendTo(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Reads a file again and again while it lives, and keeps every different content it saw.
class Sampler {
 public:
  explicit Sampler(std::string path)
      : path_(std::move(path)), thread_([this] {
          while (!stop_) {
            seen_.insert(ScratchDir::ReadFile(path_));
            std::this_thread::sleep_for(200us);
          }
        }) {}
  ~Sampler() { Stop(); }

  // Stops sampling and gives what was seen.
  const std::set<std::string>& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::set<std::string> seen_;
  std::thread thread_;
};

// Every content seen is one of those allowed.
void ExpectOnlySeen(const std::set<std::string>& seen, const std::set<std::string>& allowed) {
  for (const std::string& content : seen) {
    EXPECT_TRUE(allowed.count(content) != 0)
        << "a reader saw the list with " << content.size() << " bytes, neither old nor new";
  }
}

class ConcurrencyTest : public ::testing::Test {
 protected:
  // The program directories hold the module's program, as the menu's Install wants.
  void SetUp() override {
    if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
    program_dir_.Write("BTQ.EXE", "MZ");
    other_program_dir_.Write("BTQ.EXE", "MZ");
  }

  // Starts the program in `program_dir` with the menu choice, the game directory and "5" typed,
  // held as `hold` says (strace options; none for a run that is not held).
  std::unique_ptr<TracedRun> Start(const ScratchDir& program_dir, char key,
                                   const ScratchDir& game_dir, const std::vector<std::string>& hold,
                                   const std::string& output) {
    return StartTyped(program_dir, std::string(1, key) + RealDir(game_dir.path()) + "\n5", hold,
                      output);
  }
  // Starts Configure from the menu in `program_dir`, saving `bbs` as the board's name, then quits.
  std::unique_ptr<TracedRun> StartConfigure(const ScratchDir& program_dir, const std::string& bbs,
                                            const std::vector<std::string>& hold,
                                            const std::string& output) {
    // The sample's settings with `bbs` for the name of the BBS, saved; then the menu is left.
    const SampleSettings settings = SampleSettings().With(&SettingsRecord::BbsName, bbs);
    return StartTyped(program_dir, "3" + settings.Keys("y", "\n") + " 5", hold, output);
  }
  std::unique_ptr<TracedRun> StartTyped(const ScratchDir& program_dir, const std::string& keys,
                                        const std::vector<std::string>& hold,
                                        const std::string& output) {
    std::vector<std::string> options = {"-o", "/dev/null"};
    if (hold.empty()) {
      options.insert(options.end(), {"-e", "trace=none"});
    } else {
      options.insert(options.end(), hold.begin(), hold.end());
    }
    return std::make_unique<TracedRun>(ProgramPath(), options, program_dir.path().string(), keys,
                                       output);
  }

  // Held at the sync of its copy, which is on the disk by then: between copy and rename.
  static std::vector<std::string> HeldBeforeTheRename() {
    return {"-e", "trace=fsync", "-e",
            std::string("inject=fsync:delay_enter=") + kHold + ":when=1"};
  }
  // Held at every sync, the copy's each time it is made again.
  static std::vector<std::string> HeldAtEverySync() {
    return {"-e", "trace=fsync", "-e", std::string("inject=fsync:delay_enter=") + kHold};
  }
  // Held once it has looked for the entry and made its copy, before it reads the list into it
  // (the third seek is the one that readies the new copy, after those of the looks for the entry
  // and for where it goes). A 32-bit program seeks with 64-bit offsets through _llseek, which
  // other systems do not have: "?" lets strace pass over it there.
  static std::vector<std::string> HeldBeforeTheCopy() {
    return {"-e", "trace=lseek,?_llseek", "-e",
            std::string("inject=lseek,?_llseek:delay_exit=") + kHold + ":when=3"};
  }

  // Held at its first lock, the one of its fresh copy: made, but not yet held.
  static std::vector<std::string> HeldBeforeTheCopyIsLocked() {
    return {"-e", "trace=flock", "-e",
            std::string("inject=flock:delay_enter=") + kHold + ":when=1"};
  }
  // Held at the rename of its copy, written, synced and still held. A system that renames only
  // through renameat or renameat2 has no rename: "?" lets strace pass over it there.
  static std::vector<std::string> HeldAtTheRename() {
    return {"-e", "trace=?rename,?renameat,?renameat2", "-e",
            std::string("inject=?rename,?renameat,?renameat2:delay_enter=") + kHold + ":when=1"};
  }

  // What a run showed, once it has ended with status 0 or 5.
  std::string Ended(TracedRun& run, const std::string& output) {
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status)) << "the run did not end by itself (status " << status << ")";
    const std::string shown = ScratchDir::ReadFile(output);
    if (WIFEXITED(status)) {
      const int code = WEXITSTATUS(status);
      EXPECT_TRUE(code == 0 || code == 5) << "exit status " << code << ": " << shown;
      EXPECT_EQ(code == 5, shown.find(kRefused) != std::string::npos) << shown;
    }
    return shown;
  }

  // Waits until the held run's copy, beside the list in `list_dir`, holds all of its `size`
  // bytes: it is then at its sync.
  static bool CopyFinished(const ScratchDir& list_dir, std::uintmax_t size) {
    return WaitUntil([&] {
      for (const auto& file : std::filesystem::directory_iterator(list_dir.path())) {
        std::error_code none;
        if (file.path().filename() != kListName && file.path().filename() != "first.dat" &&
            file.path().filename() != "second.dat" &&
            std::filesystem::file_size(file, none) == size) {
          return true;
        }
      }
      return false;
    });
  }

  static bool Shows(const std::string& shown, const char* message) {
    return shown.find(message) != std::string::npos;
  }

  ScratchDir program_dir_;
  ScratchDir other_program_dir_;
  ScratchDir game_dir_;
  ScratchDir other_game_dir_;
  ScratchDir shared_dir_;
  ScratchDir logs_;
};

TEST_F(ConcurrencyTest, TwoListsInOneDirectoryNeverShareTheCopy) {
  // Two games whose lists are links to two files of one shared directory: both runs make their
  // copy there, each its own. The second run comes while the first one's copy waits for its
  // rename, and goes its own way.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string other_entry = EntryLines(program_dir_, other_game_dir_);
  const std::string old_list = OtherModules("first", 20) + entry + OtherModules("first", 5);
  const std::string new_list = OtherModules("first", 20) + OtherModules("first", 5);
  const std::string other_old = OtherModules("second", 30) + other_entry;
  const std::string other_new = OtherModules("second", 30);
  ASSERT_EQ(symlink(shared_dir_.File("first.dat").c_str(), game_dir_.File(kListName).c_str()), 0);
  ASSERT_EQ(
      symlink(shared_dir_.File("second.dat").c_str(), other_game_dir_.File(kListName).c_str()), 0);
  for (const auto moment : kMoments) {
    SCOPED_TRACE("the second run starts " + std::to_string(moment.count()) + " ms into the hold");
    shared_dir_.Write("first.dat", old_list);
    shared_dir_.Write("second.dat", other_old);
    Sampler first_list(shared_dir_.File("first.dat"));
    Sampler second_list(shared_dir_.File("second.dat"));

    auto held = Start(program_dir_, '2', game_dir_, HeldBeforeTheRename(), logs_.File("held"));
    ASSERT_TRUE(CopyFinished(shared_dir_, new_list.size()))
        << "the held run never finished its copy";
    std::this_thread::sleep_for(moment);
    auto second = Start(program_dir_, '2', other_game_dir_, {}, logs_.File("second"));
    const std::string second_shown = Ended(*second, logs_.File("second"));
    const std::string held_shown = Ended(*held, logs_.File("held"));

    // Each run has a copy of its own: the second one is not held up by the first one's.
    EXPECT_TRUE(Shows(held_shown, kRemoved)) << held_shown;
    EXPECT_TRUE(Shows(second_shown, kRemoved)) << second_shown;
    EXPECT_EQ(shared_dir_.Read("first.dat"), new_list);
    EXPECT_EQ(shared_dir_.Read("second.dat"), other_new);
    ExpectOnlySeen(first_list.Stop(), {old_list, new_list});
    ExpectOnlySeen(second_list.Stop(), {other_old, other_new});
    EXPECT_EQ(ScratchDir::ListDirectory(shared_dir_.Dir()).size(), 2u);
  }
}

TEST_F(ConcurrencyTest, TwoUninstallsFromOneModuleDirectoryOnTwoGamesGoTheirOwnWays) {
  // Each copy lies beside its own list: a run on another game is not held up by the held one.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string other_entry = EntryLines(program_dir_, other_game_dir_);
  const std::string old_list = OtherModules("first", 20) + entry;
  const std::string new_list = OtherModules("first", 20);
  const std::string other_old = OtherModules("second", 30) + other_entry;
  const std::string other_new = OtherModules("second", 30);
  game_dir_.Write(kListName, old_list);
  other_game_dir_.Write(kListName, other_old);
  auto held = Start(program_dir_, '2', game_dir_, HeldBeforeTheRename(), logs_.File("held"));
  ASSERT_TRUE(CopyFinished(game_dir_, new_list.size()));
  auto second = Start(program_dir_, '2', other_game_dir_, {}, logs_.File("second"));
  EXPECT_TRUE(Shows(Ended(*second, logs_.File("second")), kRemoved));
  EXPECT_FALSE(held->Ended()) << "the held run ended before the other one";
  EXPECT_TRUE(Shows(Ended(*held, logs_.File("held")), kRemoved));
  EXPECT_EQ(game_dir_.Read(kListName), new_list);
  EXPECT_EQ(other_game_dir_.Read(kListName), other_new);
}

TEST_F(ConcurrencyTest, TwoRunsStartedTogetherOnOneListOrOneCopy) {
  // Neither is held long: whichever comes second either waits for nothing and is refused, or
  // finds the first one done. Every run that says it removed did, and the lists stay whole.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string other_entry = EntryLines(program_dir_, other_game_dir_);
  const std::string old_list = OtherModules("first", 200) + entry;
  const std::string new_list = OtherModules("first", 200);
  const std::string other_old = OtherModules("second", 200) + other_entry;
  const std::string other_new = OtherModules("second", 200);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    game_dir_.Write(kListName, old_list);
    other_game_dir_.Write(kListName, other_old);
    Sampler first_list(game_dir_.File(kListName));
    Sampler second_list(other_game_dir_.File(kListName));
    // Even rounds: two games from one module directory; odd rounds: one game twice.
    const ScratchDir& second_game = round % 2 == 0 ? other_game_dir_ : game_dir_;
    auto first = Start(program_dir_, '2', game_dir_, {}, logs_.File("first"));
    if (round >= 2) std::this_thread::sleep_for(std::chrono::milliseconds(round));
    auto second = Start(program_dir_, '2', second_game, {}, logs_.File("second"));
    const std::string first_shown = Ended(*first, logs_.File("first"));
    const std::string second_shown = Ended(*second, logs_.File("second"));
    if (round % 2 == 0) {
      EXPECT_EQ(game_dir_.Read(kListName), Shows(first_shown, kRemoved) ? new_list : old_list);
      EXPECT_EQ(other_game_dir_.Read(kListName),
                Shows(second_shown, kRemoved) ? other_new : other_old);
    } else {
      // One of the two removed the entry; the other was refused or found it gone.
      EXPECT_TRUE(Shows(first_shown, kRemoved) || Shows(second_shown, kRemoved) ||
                  (Shows(first_shown, kRefused) && Shows(second_shown, kRefused)));
      if (Shows(first_shown, kRemoved) || Shows(second_shown, kRemoved)) {
        EXPECT_EQ(game_dir_.Read(kListName), new_list);
      }
    }
    ExpectOnlySeen(first_list.Stop(), {old_list, new_list});
    ExpectOnlySeen(second_list.Stop(), {other_old, other_new});
  }
}

TEST_F(ConcurrencyTest, InstallWhileAnUninstallOfTheSameListWaitsForItsRename) {
  // Install from another module directory, at every moment of the Uninstall's hold, and once
  // after it: an Install that says it installed has its entry in the list afterwards.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string other_entry = EntryLines(other_program_dir_, game_dir_);
  const std::string old_list = OtherModules("vorn", 20) + entry;
  const std::string new_list = OtherModules("vorn", 20);
  std::vector<std::chrono::milliseconds> moments(std::begin(kMoments), std::end(kMoments));
  moments.push_back(3000ms);  // after the Uninstall has ended
  for (const auto moment : moments) {
    SCOPED_TRACE("the Install starts " + std::to_string(moment.count()) + " ms into the hold");
    game_dir_.Write(kListName, old_list);
    Sampler list(game_dir_.File(kListName));
    auto uninstall = Start(program_dir_, '2', game_dir_, HeldBeforeTheRename(), logs_.File("u"));
    ASSERT_TRUE(CopyFinished(game_dir_, new_list.size()));
    std::this_thread::sleep_for(moment);
    auto install = Start(other_program_dir_, '1', game_dir_, {}, logs_.File("i"));
    const std::string install_shown = Ended(*install, logs_.File("i"));
    const std::string uninstall_shown = Ended(*uninstall, logs_.File("u"));
    EXPECT_TRUE(Shows(uninstall_shown, kRemoved)) << uninstall_shown;
    if (moment < 3000ms) {
      EXPECT_TRUE(Shows(install_shown, kRefused)) << install_shown;
      EXPECT_EQ(game_dir_.Read(kListName), new_list);
      ExpectOnlySeen(list.Stop(), {old_list, new_list});
    } else {
      EXPECT_TRUE(Shows(install_shown, kInstalled)) << install_shown;
      EXPECT_EQ(game_dir_.Read(kListName), new_list + other_entry);
      ExpectOnlySeen(list.Stop(), {old_list, new_list, new_list + other_entry});
    }
  }
}

TEST_F(ConcurrencyTest, UninstallWhileAnInstallOfTheSameListHoldsIt) {
  // The other way round: Install holds the list, held before it copies it; an Uninstall that
  // comes meanwhile is refused, and the Install's entry is in the list afterwards.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string other_entry = EntryLines(other_program_dir_, game_dir_);
  const std::string old_list = OtherModules("vorn", 20) + entry;
  for (const auto moment : kMoments) {
    SCOPED_TRACE("the Uninstall starts " + std::to_string(moment.count()) + " ms into the hold");
    game_dir_.Write(kListName, old_list);
    auto install = Start(other_program_dir_, '1', game_dir_, HeldBeforeTheCopy(), logs_.File("i"));
    ASSERT_TRUE(WaitUntil([&] { return Locked(game_dir_.File(kListName)); }));
    std::this_thread::sleep_for(moment);
    auto uninstall = Start(program_dir_, '2', game_dir_, {}, logs_.File("u"));
    const std::string uninstall_shown = Ended(*uninstall, logs_.File("u"));
    const std::string install_shown = Ended(*install, logs_.File("i"));
    EXPECT_TRUE(Shows(install_shown, kInstalled)) << install_shown;
    EXPECT_TRUE(Shows(uninstall_shown, kRefused)) << uninstall_shown;
    EXPECT_EQ(game_dir_.Read(kListName), old_list + other_entry);
  }
}

TEST_F(ConcurrencyTest, ALineAnotherProgramAppendsDuringTheCopyIsKept) {
  // The other program appends while the finished copy waits for its rename: the copy no longer
  // matches the list, so it is made again, with the new line.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string old_list = OtherModules("vorn", 20) + entry + OtherModules("late", 2);
  const std::string new_list = OtherModules("vorn", 20) + OtherModules("late", 2);
  const std::string appended = "/srv/other/OTHER.EXE * /srv/vorn/\r\n";
  for (const auto moment : kMoments) {
    SCOPED_TRACE("the other program appends " + std::to_string(moment.count()) +
                 " ms into the hold");
    game_dir_.Write(kListName, old_list);
    Sampler list(game_dir_.File(kListName));
    auto uninstall = Start(program_dir_, '2', game_dir_, HeldBeforeTheRename(), logs_.File("u"));
    ASSERT_TRUE(CopyFinished(game_dir_, new_list.size()));
    std::this_thread::sleep_for(moment);
    AppendTo(game_dir_.File(kListName), appended);
    EXPECT_TRUE(Shows(Ended(*uninstall, logs_.File("u")), kRemoved));
    EXPECT_EQ(game_dir_.Read(kListName), new_list + appended);
    ExpectOnlySeen(list.Stop(), {old_list, old_list + appended, new_list + appended});
  }
}

TEST_F(ConcurrencyTest, AListThatKeepsChangingIsLeftAsItIsWithError5) {
  // Another program appends all the time: after three copies that the list outran, the run
  // gives up with error 5 and every line is still there.
  const std::string entry = EntryLines(program_dir_, game_dir_);
  const std::string old_list = OtherModules("vorn", 20) + entry;
  game_dir_.Write(kListName, old_list);
  auto uninstall = Start(program_dir_, '2', game_dir_, HeldAtEverySync(), logs_.File("u"));
  std::string appended;
  for (int line = 0; !uninstall->Ended(); ++line) {
    const std::string next = "/srv/busy/LINE" + std::to_string(line) + ".EXE\r\n";
    AppendTo(game_dir_.File(kListName), next);
    appended += next;
    std::this_thread::sleep_for(200ms);
  }
  const std::string shown = ScratchDir::ReadFile(logs_.File("u"));
  EXPECT_TRUE(Shows(shown, kRefused)) << shown;
  EXPECT_FALSE(Shows(shown, kRemoved));
  EXPECT_EQ(game_dir_.Read(kListName), old_list + appended);
}

TEST_F(ConcurrencyTest, ALineAnotherProgramAppendsDuringAnInstallIsKept) {
  // Another program appends an entry after Install has looked for its own, before or while it
  // copies the list: the list is copied again, and the entry comes after those lines.
  const std::string old_list = OtherModules("vorn", 3);
  const std::string appended = "/srv/other/OTHER.EXE * /srv/vorn/\r\n`0Other\r\n";
  const std::string entry = EntryLines(program_dir_, game_dir_);
  for (const auto moment : kMoments) {
    SCOPED_TRACE(std::to_string(moment.count()) + " ms into the hold");
    game_dir_.Write(kListName, old_list);
    auto install = Start(program_dir_, '1', game_dir_, HeldBeforeTheCopy(), logs_.File("i"));
    ASSERT_TRUE(WaitUntil([&] { return Locked(game_dir_.File(kListName)); }));
    std::this_thread::sleep_for(200ms + moment);
    AppendTo(game_dir_.File(kListName), appended);
    EXPECT_TRUE(Shows(Ended(*install, logs_.File("i")), kInstalled));
    EXPECT_EQ(game_dir_.Read(kListName), old_list + appended + entry);
  }
}

// The stand-in for another module's installer (other_installer.cpp), started in the game
// directory under strace and held for 3 s once it has written the first half of its copy.
std::unique_ptr<TracedRun> StartOtherInstaller(const ScratchDir& game_dir,
                                               const std::string& output) {
  return std::make_unique<TracedRun>(
      BTQCFG_OTHER_INSTALLER,
      std::vector<std::string>{"-o", "/dev/null", "-e", "trace=write", "-e",
                               "inject=write:delay_exit=3000000:when=1"},
      game_dir.path().string(), "", output);
}
constexpr char kOtherInstallersLine[] = "OTHER.EXE * /srv/vorn/\r\n";

TEST_F(ConcurrencyTest, AnotherInstallerCopyingCarelesslyWhileOursIsHeldNeverSharesItsCopy) {
  // Another module's installer makes "3rdparty.tmp" by create-or-empty while our Install waits
  // between its copy and its rename, and is held once it has written half of its own copy. Our
  // run must rename its own copy, not the other's half one, and the other program's erase and
  // rename afterwards must still leave a whole list.
  const std::string old_list = OtherModules("vorn", 20);
  const std::string installed = old_list + EntryLines(program_dir_, game_dir_);
  const std::string theirs = old_list + kOtherInstallersLine;
  for (const auto moment : kMoments) {
    SCOPED_TRACE("the other installer starts " + std::to_string(moment.count()) +
                 " ms into the hold");
    for (const auto& file : std::filesystem::directory_iterator(game_dir_.path())) {
      std::filesystem::remove(file.path());
    }
    game_dir_.Write(kListName, old_list);
    Sampler list(game_dir_.File(kListName));
    auto ours = Start(program_dir_, '1', game_dir_, HeldBeforeTheRename(), logs_.File("ours"));
    ASSERT_TRUE(CopyFinished(game_dir_, installed.size()));
    std::this_thread::sleep_for(moment);
    auto other = StartOtherInstaller(game_dir_, logs_.File("other"));
    const std::string shown = Ended(*ours, logs_.File("ours"));
    EXPECT_TRUE(Shows(shown, kInstalled)) << shown;
    EXPECT_EQ(game_dir_.Read(kListName), installed) << "the run said it installed";
    const int status = other->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other installer failed: " << logs_.Read("other");
    ASSERT_TRUE(game_dir_.Exists(kListName)) << "no list is left";
    EXPECT_EQ(game_dir_.Read(kListName), theirs);
    // The other installer erases the list before its own rename: no list for that moment.
    ExpectOnlySeen(list.Stop(), {old_list, installed, theirs, ""});
  }
}

TEST_F(ConcurrencyTest, OurInstallWhileAnotherInstallerHoldsItsHalfCopyLeavesItAlone) {
  // The other way round: the other installer has written half of its "3rdparty.tmp" and is held;
  // our Install comes meanwhile. It must neither empty nor move the other's copy.
  const std::string old_list = OtherModules("vorn", 20);
  const std::string installed = old_list + EntryLines(program_dir_, game_dir_);
  const std::string theirs = old_list + kOtherInstallersLine;
  for (const auto moment : {0ms, 500ms, 1000ms}) {
    SCOPED_TRACE("our Install starts " + std::to_string(moment.count()) + " ms into the hold");
    for (const auto& file : std::filesystem::directory_iterator(game_dir_.path())) {
      std::filesystem::remove(file.path());
    }
    game_dir_.Write(kListName, old_list);
    Sampler list(game_dir_.File(kListName));
    auto other = StartOtherInstaller(game_dir_, logs_.File("other"));
    ASSERT_TRUE(WaitUntil([&] {
      std::error_code none;
      return std::filesystem::file_size(game_dir_.File("3rdparty.tmp"), none) ==
             old_list.size() / 2;
    })) << "the other installer never wrote half of its copy";
    std::this_thread::sleep_for(moment);
    auto ours = Start(program_dir_, '1', game_dir_, {}, logs_.File("ours"));
    const std::string shown = Ended(*ours, logs_.File("ours"));
    EXPECT_TRUE(Shows(shown, kInstalled)) << shown;
    EXPECT_EQ(game_dir_.Read(kListName), installed);
    EXPECT_EQ(game_dir_.Read("3rdparty.tmp"), old_list.substr(0, old_list.size() / 2));
    const int status = other->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other installer failed: " << logs_.Read("other");
    ASSERT_TRUE(game_dir_.Exists(kListName)) << "no list is left";
    EXPECT_EQ(game_dir_.Read(kListName), theirs);
    ExpectOnlySeen(list.Stop(), {old_list, installed, theirs, ""});
  }
}

TEST_F(ConcurrencyTest, TwoConfiguresInOneModuleDirectoryBothSaveAndTheLastRenameWins) {
  // Configure A is held with its copy beside "BTQ.CFG" and Configure B of the same directory
  // comes at moments of the hold. B's look for leftovers must leave A's copy alone once A holds
  // it: both save, nothing is left beside the file, and A, which renames last, wins. Before A has
  // locked its fresh copy, B may take it for a leftover and remove it; A then takes another name.
  const std::string earlier_settings = SampleSettings::Earlier().File();
  const std::string held_settings =
      SampleSettings().With(&SettingsRecord::BbsName, "Held BBS").File();
  const std::string other_settings =
      SampleSettings().With(&SettingsRecord::BbsName, "Other BBS").File();
  struct Hold {
    const char* name;
    std::vector<std::string> options;
    std::uintmax_t copy_size;  // what the held run's copy holds at the hold
  };
  const Hold holds[] = {
      {"before its copy is locked", HeldBeforeTheCopyIsLocked(), 0},
      {"at the sync of its copy", HeldBeforeTheRename(), held_settings.size()},
      {"at the rename of its copy", HeldAtTheRename(), held_settings.size()},
  };
  program_dir_.Write("BTQ.EXE", "");
  for (const Hold& hold : holds) {
    for (const auto moment : {0ms, 1000ms}) {
      SCOPED_TRACE(std::string("A held ") + hold.name + ", B " + std::to_string(moment.count()) +
                   " ms into the hold");
      program_dir_.Write("BTQ.CFG", earlier_settings);
      Sampler settings(program_dir_.File("BTQ.CFG"));
      auto held = StartConfigure(program_dir_, "Held BBS", hold.options, logs_.File("held"));
      ASSERT_TRUE(WaitUntil([&] {
        for (const auto& file : std::filesystem::directory_iterator(program_dir_.path())) {
          std::error_code none;
          const std::string name = file.path().filename().string();
          if (name.size() == 12 && name.rfind("BTQ", 0) == 0 && name.ends_with(".TMP") &&
              std::filesystem::file_size(file, none) == hold.copy_size) {
            return true;
          }
        }
        return false;
      })) << "the held run never reached its hold";
      std::this_thread::sleep_for(moment);
      auto other = StartConfigure(program_dir_, "Other BBS", {}, logs_.File("other"));
      const std::string other_shown = Ended(*other, logs_.File("other"));
      EXPECT_FALSE(held->Ended()) << "the held run ended before the other one";
      const std::string held_shown = Ended(*held, logs_.File("held"));
      EXPECT_TRUE(Shows(other_shown, "Configuration file saved.")) << other_shown;
      EXPECT_TRUE(Shows(held_shown, "Configuration file saved.")) << held_shown;
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), held_settings);
      ExpectOnlySeen(settings.Stop(), {earlier_settings, other_settings, held_settings});
      std::set<std::string> left;
      for (const auto& file : std::filesystem::directory_iterator(program_dir_.path())) {
        left.insert(file.path().filename().string());
      }
      EXPECT_EQ(left, (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
    }
  }
}

// Crowds of `crowd` runs of one command at once, each from its own module directory, on the list
// in `game_dir`, `rounds` times Install and then Uninstall, each run started as `prefix` says (a
// tracer with its options, or nothing). Every run waits for its turn with --wait; a run that
// does not get it is counted, and the list must hold each run's entry once after the Installs and
// none after the Uninstalls.
[[maybe_unused]] void RunCrowds(const std::vector<std::string>& prefix, int rounds, int crowd,
                                const ScratchDir& game_dir) {
  const std::string game = RealDir(game_dir.path());
  std::vector<std::unique_ptr<ScratchDir>> modules;
  for (int i = 0; i < crowd; ++i) {
    modules.push_back(std::make_unique<ScratchDir>());
    modules.back()->Write("BTQ.EXE", "");
  }
  int failed = 0;
  int runs = 0;
  std::string first_failure;
  for (int round = 0; round < rounds; ++round) {
    for (const std::string verb : {"install", "uninstall"}) {
      std::vector<ProgramRun> results(crowd);
      std::vector<std::thread> threads;
      for (int i = 0; i < crowd; ++i) {
        threads.emplace_back([&, i] {
          const std::string module = RealDir(modules[i]->path());
          std::vector<std::string> words = prefix;
          words.insert(words.end(), {ProgramPath(), "-C", module, verb, "--wait=60", game});
          const std::string program = words.front();
          words.erase(words.begin());
          results[i] = RunProgram(program, words, module);
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (const ProgramRun& result : results) {
        ++runs;
        if (result.status == 0) continue;
        ++failed;
        if (first_failure.empty()) first_failure = verb + ": " + result.err;
      }
      const std::string list = game_dir.Read(kListName);
      for (int i = 0; i < crowd; ++i) {
        EXPECT_EQ(Occurrences(list, EntryLines(*modules[i], game_dir)), verb == "install" ? 1 : 0)
            << verb << ", round " << round << ", run " << i;
      }
    }
  }
  EXPECT_EQ(failed, 0) << failed << " of " << runs << " runs in crowds of " << crowd
                       << " failed; the first: " << first_failure;
}

TEST(CrowdTest, ParallelRunsThatWaitEachGetTheListWhoeverReplacedItBefore) {
  // A crowded BBS: 20 rounds of 12 and of 20 Installs with --wait at once, each from its own
  // module directory, on one list, then as many Uninstalls. Each run that waits must get its
  // turn, however often the runs before it replaced the list: none may stop with 5. About 15 s.
#ifdef BTQCFG_SANITIZED
  GTEST_SKIP() << "run in the plain build only: the sanitizers' build would repeat the same "
                  "crowd several times slower";
#else
  ScratchDir game_dir;
  const std::string others = OtherModules("vorn", 20);
  game_dir.Write(kListName, others);
  for (const int crowd : {12, 20}) RunCrowds({}, 20, crowd, game_dir);
  EXPECT_EQ(game_dir.Read(kListName), others);
#endif
}

TEST(CrowdTest, ParallelRunsEachHeldAtItsSyncEachGetTheList) {
  // The same without hoping for a timing: each run is held 50 ms at the sync of its copy, so that
  // the others wait all that time and find the list replaced by the run before them each time,
  // more often than a name may change under a run that does not wait. About 8 s.
#ifdef BTQCFG_SANITIZED
  GTEST_SKIP() << "run in the plain build only: LeakSanitizer cannot work under strace, and the "
                  "crowd is the same in either build";
#else
  if (!StraceAvailable()) GTEST_SKIP() << "strace is not installed";
  if (!StraceCanTrace()) GTEST_SKIP() << "strace may not trace processes here (no ptrace)";
  ScratchDir game_dir;
  const std::string others = OtherModules("vorn", 20);
  game_dir.Write(kListName, others);
  const std::vector<std::string> held = {FindOnPath("strace"),
                                         "-f",
                                         "-qq",
                                         "-o",
                                         "/dev/null",
                                         "-e",
                                         "trace=fsync",
                                         "-e",
                                         "inject=fsync:delay_enter=50000:when=1",
                                         "--"};
  for (const int crowd : {12, 20}) RunCrowds(held, 1, crowd, game_dir);
  EXPECT_EQ(game_dir.Read(kListName), others);
#endif
}

}  // namespace
}  // namespace btq::testing
