// The fault sweep: each command that writes a file is run once to count its file operations, and
// then once for every N, with the N-th operation failing. Every run must stop through the stop
// path with the error number of the failure (or, where the command recovers from it, complete),
// and leave the list and settings files exactly as before or exactly as after the command: never
// missing, never partial. No temporary file may stay behind: the list's copy is removed before the
// program stops. This is repeated for the error numbers of a full disk, a refused access, a
// read-only file system and a device error.

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/stop.h"
#include "console/console.h"
#include "files/own_copy.h"
#include "modlist/install.h"
#include "modlist/uninstall.h"
#include "program/program.h"
#include "settings/configure.h"
#include "support/bind_mount.h"
#include "support/faulty_file_system.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/scripted_terminal.h"

namespace btq::testing {
namespace {

using Operation = FaultyFileSystem::Operation;

constexpr char kListName[] = "3rdparty.dat";
constexpr char kProgramName[] = "BTQ.EXE";
constexpr char kCopyName[] = "3rdparty.tmp";
constexpr char kSettingsName[] = "BTQ.CFG";
constexpr char kTitle[] = "`0Beyond The Quarry";
constexpr char kInstalled[] = "Beyond the quarry is now installed!";
constexpr char kRemoved[] = "Beyond the Quarry has been removed!";
constexpr char kSaved[] = "Configuration file saved.";

using Listing = ScratchDir::Listing;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empties the directory, but for a file `kept` (a list mounted on its name, which cannot go).
void EmptyDirectory(const std::string& directory, const std::string& kept = "") {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!kept.empty() && entry.path().filename() == kept) continue;
    std::filesystem::remove_all(entry.path());
  }
}

std::string Show(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      shown.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  // The end is where a command writes.
  return shown.size() > 160 ? "..." + shown.substr(shown.size() - 160) : shown;
}

// The two directories a command works in, which keep their names for the whole sweep, as the
// entry line holds the program directory's name.
struct Directories {
  std::string program;  // ends with '/'
  std::string game;     // ends with '/'
  // Under a DOS emulator: the folder it shows the game as drive D:, which holds the program
  // directory as "BTQ" and the game directory as "VORN".
  std::string drive_d = "";
};

// One command on one layout of the disk.
struct Scenario {
  const char* name;
  // Writes the files the command finds.
  void (*lay_out)(const Directories&);
  // The keys typed at the command's prompts.
  std::string (*keys)(const Directories&);
  void (*command)(Program&);
  // What the command shows when it has done its job.
  const char* success_message;
  // Whether the game's "3rdparty.dat" is a link to "shared.dat" beside it, which must stay.
  bool list_linked = false;
  // Whether the game's "3rdparty.dat" is a file bind-mounted on its name, written where it lies.
  bool list_mounted = false;
};

// The errors swept, as the system reports them; the program's number for each depends on the
// operation that fails (a device error is a write fault for a write, a read fault for a read).
struct SweptError {
  const char* name;
  int errno_value;
};
constexpr SweptError kSweptErrors[] = {
    {"disk full", ENOSPC},
    {"access denied", EACCES},
    {"read-only file system", EROFS},
    {"device error", EIO},
};

std::string Entry(const Directories& dirs) {
  if (!dirs.drive_d.empty())
    return std::string("D:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n") + kTitle + "\r\n";
  return dirs.program + "BTQ.EXE * " + dirs.game + "\r\n" + kTitle + "\r\n";
}

// Other modules' lines, some 62 bytes for each module.
std::string OtherModules(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += "/srv/bbs/doors/mod" + std::to_string(i) + "/MOD.EXE * /srv/bbs/vorn/\r\n`0Module " +
             std::to_string(i) + "\r\n";
  }
  return lines;
}

std::string GameDirKeys(const Directories& dirs) { return dirs.game + "\r"; }

std::string ConfigureKeys(const Directories&) { return SampleSettings().Keys("y"); }

void RunInstall(Program& program) { InstallModule(program); }
void RunUninstall(Program& program) { UninstallModule(program); }
void RunConfigure(Program& program) { ConfigureModule(program); }

// Runs the scenario's command on a scripted console and the faulty file system, which has been
// told what to fail. Returns whether the command reported that it did its job.
bool RunCommand(const Scenario& scenario, const Directories& dirs, FaultyFileSystem& files) {
  ScriptedTerminal terminal;
  terminal.Type(scenario.keys(dirs));
  Console console(terminal);
  Program program{console, files, OnTheHost(dirs.program), {}};
  if (!dirs.drive_d.empty()) {
    EXPECT_EQ(program.View.map.Add("D:=" + dirs.drive_d), std::nullopt);
    program.View.ProgramDir = "D:\\BTQ\\";
  }
  scenario.command(program);
  console.Shutdown("");  // writes out what waits for the screen
  return terminal.screen().find(scenario.success_message) != std::string::npos;
}

// The names a stop for the failure of the `n`-th of `operations` may give: the name the
// operation was about, for a rename the name it was to give, and for an open file the names a
// rename before was to give it (the log does not tell whether the rename took place).
std::vector<std::string> NamedByTheStop(const std::vector<FaultyFileSystem::Record>& operations,
                                        std::size_t n) {
  const std::string& about = operations[n - 1].path;
  const std::size_t arrow = about.find(" -> ");
  if (arrow != std::string::npos) return {about.substr(arrow + 4)};
  std::vector<std::string> names = {about};
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::string& path = operations[i].path;
    if (operations[i].operation == Operation::kRename && path.starts_with(about + " -> ")) {
      names.push_back(path.substr(about.size() + 4));
    }
  }
  return names;
}

// Whether two names are the same but for the random part of a copy's or a marker's name, which
// every run draws afresh.
bool SameName(std::string_view a, std::string_view b) {
  const auto random_part = [](std::string_view name) {
    const std::size_t at = name.rfind('/') + 1;
    const std::string last(name.substr(at));
    return IsCopyName(last) || IsMarkerName(last) ? at + 3 : name.size();
  };
  const std::size_t at = random_part(a);
  return a.size() == b.size() && at == random_part(b) && a.substr(0, at) == b.substr(0, at);
}

// How a faulted run ended when it did not stop with a runtime error.
constexpr int kDidItsJob = 0;
constexpr int kDeclined = 98;     // ended without its success message
constexpr int kNeverFailed = 99;  // the failing operation was never reached
constexpr int kWrongNote = 97;    // stopped, but the failure was not named with its file

// Checks, as the program stops, that the failure it stops for names the file and a cause.
class NoteCheckingStops final : public StopHandler {
 public:
  explicit NoteCheckingStops(std::vector<std::string> names) : names_(std::move(names)) {}
  void Shutdown(std::string_view) override {
    const std::optional<FailureNote> failure = FailureOfThisStop();
    const bool named = failure && !failure->cause.empty() &&
                       std::any_of(names_.begin(), names_.end(), [&](const std::string& name) {
                         return SameName(failure->path, name);
                       });
    if (!named) {
      std::fprintf(stderr, "the stop named '%.*s' (%.*s), not '%s'\n",
                   failure ? static_cast<int>(failure->path.size()) : 0,
                   failure ? failure->path.data() : "",
                   failure ? static_cast<int>(failure->cause.size()) : 0,
                   failure ? failure->cause.data() : "", names_.front().c_str());
      std::_Exit(kWrongNote);
    }
  }

 private:
  std::vector<std::string> names_;
};

class FaultSweep {
 public:
  FaultSweep(const Scenario& scenario, Directories dirs) : scenario_(scenario), dirs_(dirs) {}

  // Counts the operations of a run without failures and keeps the disk before and after it.
  void Prepare() {
    LayOut();
    before_ = Snapshot();
    FaultyFileSystem files;
    files.FailAt(0, kIoOk);
    ASSERT_TRUE(RunCommand(scenario_, dirs_, files)) << "no success message";
    operations_ = files.log();
    after_ = Snapshot();
    ASSERT_NE(before_, after_) << "the command changed nothing";
  }

  // Fails each operation in turn with `error`, then checks that one past the last completes.
  void Sweep(const SweptError& error) {
    SCOPED_TRACE(error.name);
    for (std::size_t n = 1; n <= operations_.size(); ++n) {
      const FaultyFileSystem::Record& failing = operations_[n - 1];
      SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(operations_.size()) +
                   ": " + FaultyFileSystem::NameOf(failing.operation) + " " + failing.path);
      const IoError expected =
          FaultyFileSystem::FromErrno(error.errno_value, failing.operation, failing.path);
      LayOut();
      int status = -1;
      EXPECT_EXIT(
          {
            FaultyFileSystem files;
            files.FailAtWithErrno(static_cast<int>(n), error.errno_value);
            NoteCheckingStops stops(NamedByTheStop(operations_, n));
            SetStopHandler(&stops);
            const bool did_its_job = RunCommand(scenario_, dirs_, files);
            std::exit(!files.injected() ? kNeverFailed : did_its_job ? kDidItsJob : kDeclined);
          },
          [&status](int exit_status) {
            status = exit_status;
            // A wrong note shows the child's standard error, which says what was named.
            return !WIFEXITED(exit_status) || WEXITSTATUS(exit_status) != kWrongNote;
          },
          "");
      ASSERT_TRUE(WIFEXITED(status)) << "the program did not end through exit";
      const int code = WEXITSTATUS(status);
      const Disk disk = Snapshot();
      if (scenario_.list_linked) ExpectLinkIntact();
      if (code == kDidItsJob) {
        // The command got past the failure; then it must have done its whole job.
        ExpectSame(disk, after_, "after a run that went past the failure and reported success");
      } else if (code == kDeclined) {
        // It took the failure for a reason not to act (a list that cannot be opened is a missing
        // list); then it must have changed nothing.
        ExpectSame(disk, before_, "after a run that declined");
      } else {
        EXPECT_NE(code, kNeverFailed);
        EXPECT_NE(code, kWrongNote) << "the stop did not name the failing file";
        EXPECT_EQ(code, expected) << "the exit status is not the failure's error number";
        if (scenario_.list_mounted) {
          ExpectOldOrNewOrFinishedByTheNextRun(disk);
        } else {
          ExpectOldOrNew(disk);
        }
      }
    }
    // One past the last operation: nothing fails and the command completes as before.
    LayOut();
    FaultyFileSystem files;
    files.FailAtWithErrno(static_cast<int>(operations_.size()) + 1, error.errno_value);
    EXPECT_TRUE(RunCommand(scenario_, dirs_, files));
    EXPECT_FALSE(files.injected());
    ExpectSame(Snapshot(), after_, "after a run without a failure");
  }

 private:
  struct Disk {
    Listing program;
    Listing game;
    bool operator==(const Disk&) const = default;
  };

  void ExpectLinkIntact() const {
    const std::string list = dirs_.game + kListName;
    EXPECT_TRUE(std::filesystem::is_symlink(list)) << "the list's link was replaced";
    if (std::filesystem::is_symlink(list)) {
      EXPECT_EQ(std::filesystem::read_symlink(list), std::filesystem::path("shared.dat"));
    }
  }

  // The module's program is in the program directory, as the menu's Install and Configure want.
  void LayOut() {
    const std::string kept = scenario_.list_mounted ? kListName : "";
    EmptyDirectory(dirs_.program, kept);
    if (dirs_.game != dirs_.program) EmptyDirectory(dirs_.game, kept);
    WriteFile(dirs_.program + kProgramName, "MZ");
    scenario_.lay_out(dirs_);
  }

  // A list mounted on its name is written where it lies: a failure once that began leaves it
  // torn, with the marker and the copy that the next run finishes it from. Without a marker
  // everything is old or new; with one, a run without a failure does the job and leaves nothing
  // beside the list.
  void ExpectOldOrNewOrFinishedByTheNextRun(const Disk& disk) {
    bool marked = false;
    for (const auto& [name, bytes] : disk.game) marked = marked || IsMarkerName(name);
    if (!marked) ExpectOldOrNew(disk);
    EXPECT_EXIT(
        {
          FaultyFileSystem files;
          RunCommand(scenario_, dirs_, files);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "the run after the failure stopped";
    ExpectSame(
        Snapshot(), after_,
        marked ? "after the run that finished the replace" : "after the run after the failure");
  }
  Disk Snapshot() const {
    return {ScratchDir::ListDirectory(dirs_.program), ScratchDir::ListDirectory(dirs_.game)};
  }

  void ExpectSame(const Disk& disk, const Disk& wanted, const char* when) const {
    ExpectSameListing(disk.program, wanted.program, "program", when);
    ExpectSameListing(disk.game, wanted.game, "game", when);
  }
  static void ExpectSameListing(const Listing& now, const Listing& wanted, const char* where,
                                const char* when) {
    for (const auto& [name, bytes] : wanted) {
      auto found = now.find(name);
      if (found == now.end()) {
        ADD_FAILURE() << name << " is missing in the " << where << " directory " << when;
      } else if (found->second != bytes) {
        ADD_FAILURE() << name << " in the " << where << " directory differs " << when
                      << ":\n  now    " << Show(found->second) << "\n  wanted " << Show(bytes);
      }
    }
    for (const auto& [name, bytes] : now) {
      if (!wanted.count(name)) ADD_FAILURE() << "left in the " << where << " directory: " << name;
    }
  }

  // Each watched file is exactly as before or exactly as after; every other file is one that was
  // there before or after.
  void ExpectOldOrNew(const Disk& disk) const {
    ExpectWatchedFile(disk.game, before_.game, after_.game, kListName, "the list");
    ExpectWatchedFile(disk.program, before_.program, after_.program, kSettingsName,
                      "the settings file");
    ExpectNoStrayFiles(disk.program, before_.program, after_.program, "program");
    if (dirs_.game != dirs_.program) {
      ExpectNoStrayFiles(disk.game, before_.game, after_.game, "game");
    }
  }

  static void ExpectWatchedFile(const Listing& now, const Listing& before, const Listing& after,
                                const std::string& name, const char* what) {
    auto find = [&name](const Listing& listing) -> const std::string* {
      auto found = listing.find(name);
      return found == listing.end() ? nullptr : &found->second;
    };
    const std::string* is = find(now);
    const std::string* was = find(before);
    const std::string* will = find(after);
    if (is == nullptr) {
      EXPECT_TRUE(was == nullptr || will == nullptr) << what << " is missing";
      return;
    }
    const bool as_before = was != nullptr && *is == *was;
    const bool as_after = will != nullptr && *is == *will;
    EXPECT_TRUE(as_before || as_after)
        << what << " is neither the old nor the new one:\n  now    " << Show(*is) << "\n  before "
        << (was ? Show(*was) : "(none)") << "\n  after  " << (will ? Show(*will) : "(none)");
  }

  static void ExpectNoStrayFiles(const Listing& now, const Listing& before, const Listing& after,
                                 const char* where) {
    for (const auto& [name, bytes] : now) {
      if (before.count(name) || after.count(name)) continue;
      ADD_FAILURE() << "left in the " << where << " directory: " << name;
    }
  }

  const Scenario& scenario_;
  const Directories dirs_;
  std::vector<FaultyFileSystem::Record> operations_;
  Disk before_;
  Disk after_;
};

void SweepAll(const Scenario& scenario, const Directories& dirs) {
  SCOPED_TRACE(scenario.name);
  FaultSweep sweep(scenario, dirs);
  ASSERT_NO_FATAL_FAILURE(sweep.Prepare());
  for (const SweptError& error : kSweptErrors) sweep.Sweep(error);
}

class FaultSweepTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  Directories Separate() const { return {program_dir_.Dir(), game_dir_.Dir()}; }
  ScratchDir program_dir_;
  ScratchDir game_dir_;
};

const Scenario kInstallScenarios[] = {
    {"install after a last line end",
     [](const Directories& d) { WriteFile(d.game + kListName, OtherModules(40)); }, GameDirKeys,
     RunInstall, kInstalled},
    {"install after a last line without its end",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(3) + "/srv/LAST.EXE * /srv/vorn/\r\n`0Last");
     },
     GameDirKeys, RunInstall, kInstalled},
    {"install where a Ctrl-Z stood",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(3) + "\x1a" + "old junk\r\n");
     },
     GameDirKeys, RunInstall, kInstalled},
    {"install where a Ctrl-Z stood far from the end",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(3) + "\x1a" + OtherModules(20));
     },
     GameDirKeys, RunInstall, kInstalled},
    {"install over a copy left by an earlier run",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(3));
       WriteFile(d.game + kCopyName, "left from a failed run\r\n");
     },
     GameDirKeys, RunInstall, kInstalled},
    {"install after empty lines at the end, which go",
     [](const Directories& d) { WriteFile(d.game + kListName, OtherModules(3) + "\r\n\r\n"); },
     GameDirKeys, RunInstall, kInstalled},
    {"install into an empty list", [](const Directories& d) { WriteFile(d.game + kListName, ""); },
     GameDirKeys, RunInstall, kInstalled},
};

TEST_F(FaultSweepTest, Install) {
  for (const Scenario& scenario : kInstallScenarios) SweepAll(scenario, Separate());
}

TEST_F(FaultSweepTest, InstallOfAnEntryFromALongProgramDirectory) {
  // A program directory of 150 characters, which makes the entry some 200 characters long.
  const std::string program = program_dir_.Dir() + std::string(150, 'p') + "/";
  std::filesystem::create_directory(program);
  for (const Scenario& scenario : kInstallScenarios) SweepAll(scenario, {program, game_dir_.Dir()});
}

// A list kept under another name beside a link to it, "3rdparty.dat".
void LayOutLinkedList(const Directories& d, const std::string& bytes) {
  WriteFile(d.game + "shared.dat", bytes);
  std::filesystem::create_symlink("shared.dat", d.game + kListName);
}

const Scenario kLinkedListScenarios[] = {
    {"install through a link", [](const Directories& d) { LayOutLinkedList(d, OtherModules(40)); },
     GameDirKeys, RunInstall, kInstalled, true},
    {"uninstall through a link",
     [](const Directories& d) {
       LayOutLinkedList(d, OtherModules(30) + Entry(d) + OtherModules(30));
     },
     GameDirKeys, RunUninstall, kRemoved, true},
};

TEST_F(FaultSweepTest, ALinkedList) {
  for (const Scenario& scenario : kLinkedListScenarios) SweepAll(scenario, Separate());
}

TEST_F(FaultSweepTest, ALinkedListFromAnotherFileSystem) {
  ScratchMount mount("4m");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  SweepAll(kLinkedListScenarios[1], {mount.dir().Dir(), game_dir_.Dir()});
}

const Scenario kUninstallScenarios[] = {
    {"uninstall among other modules",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(30) + Entry(d) + OtherModules(30));
     },
     GameDirKeys, RunUninstall, kRemoved},
    {"uninstall of the only entry",
     [](const Directories& d) { WriteFile(d.game + kListName, Entry(d)); }, GameDirKeys,
     RunUninstall, kRemoved},
    {"uninstall over a copy left by an earlier run",
     [](const Directories& d) {
       WriteFile(d.game + kListName, OtherModules(2) + Entry(d));
       WriteFile(d.game + kCopyName, "left from a failed run\r\n");
     },
     GameDirKeys, RunUninstall, kRemoved},
};

TEST_F(FaultSweepTest, Uninstall) {
  for (const Scenario& scenario : kUninstallScenarios) SweepAll(scenario, Separate());
}

// So many lines that reading takes several buffers and the copy fills the write buffer thrice.
TEST_F(FaultSweepTest, UninstallOfAListLargerThanTheBuffers) {
  const Scenario large = {"uninstall among some 3,400 modules",
                          [](const Directories& d) {
                            WriteFile(d.game + kListName,
                                      OtherModules(1700) + Entry(d) + OtherModules(1700));
                          },
                          GameDirKeys, RunUninstall, kRemoved};
  SweepAll(large, Separate());
}

TEST_F(FaultSweepTest, UninstallWithTheProgramInTheGameDirectory) {
  const Directories same{game_dir_.Dir(), game_dir_.Dir()};
  SweepAll(kUninstallScenarios[0], same);
}

TEST_F(FaultSweepTest, UninstallFromAnotherFileSystem) {
  ScratchMount mount("4m");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const Directories across{mount.dir().Dir(), game_dir_.Dir()};
  SweepAll(kUninstallScenarios[0], across);
}

const Scenario kConfigureScenarios[] = {
    {"configure without an earlier settings file", [](const Directories&) {}, ConfigureKeys,
     RunConfigure, kSaved},
    {"configure over an earlier settings file",
     [](const Directories& d) {
       WriteFile(d.program + kSettingsName, SampleSettings::Earlier().File());
     },
     ConfigureKeys, RunConfigure, kSaved},
};

// A list bind-mounted on its name, as into a container, and written where it lies: a failure
// before anything went over it leaves it as it was and nothing beside it; one after that leaves
// the marker and the copy, from which the next run makes it the new list.
TEST_F(FaultSweepTest, AListMountedOnItsName) {
  const Scenario scenarios[] = {
      {"install into a mounted list",
       [](const Directories& d) { WriteFile(d.game + kListName, OtherModules(40)); }, GameDirKeys,
       RunInstall, kInstalled, false, true},
      {"uninstall from a mounted list",
       [](const Directories& d) {
         WriteFile(d.game + kListName, OtherModules(30) + Entry(d) + OtherModules(30));
       },
       GameDirKeys, RunUninstall, kRemoved, false, true},
  };
  const ScratchDir host;
  host.Write(kListName, "");
  game_dir_.Write(kListName, "");
  const BindMountedFile bound(host.File(kListName), game_dir_.File(kListName));
  if (!bound.Mounted()) GTEST_SKIP() << "a bind mount needs root (or CAP_SYS_ADMIN)";
  for (const Scenario& scenario : scenarios) SweepAll(scenario, Separate());
}

TEST_F(FaultSweepTest, Configure) {
  for (const Scenario& scenario : kConfigureScenarios) SweepAll(scenario, Separate());
}

// With a drive map the names are looked up in the directories, and a failed look is one more
// failure that must leave the files whole.
TEST_F(FaultSweepTest, UnderADosEmulator) {
  const ScratchDir bbs;
  std::filesystem::create_directory(bbs.File("BTQ"));
  std::filesystem::create_directory(bbs.File("VORN"));
  const Directories mapped{bbs.Dir() + "BTQ/", bbs.Dir() + "VORN/", bbs.Dir()};
  SweepAll(kInstallScenarios[0], mapped);
  SweepAll(kUninstallScenarios[0], mapped);
  SweepAll(kUninstallScenarios[2], mapped);
  SweepAll(kConfigureScenarios[1], mapped);
}

}  // namespace
}  // namespace btq::testing
