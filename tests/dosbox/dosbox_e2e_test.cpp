// The entries and settings the program writes, read by DOS programs under a real DOS emulator: a
// launcher that reads the list as the game does and runs an entry, and a stand-in for the module
// that records its command tail and the bytes of the settings file and the list it opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dosbox.h"
#include "e2e.h"
#include "support/program_run.h"
#include "support/pty_session.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr char kOtherTitle[] = "`0Some Module";
constexpr char kOtherModule[] = "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r\n";
constexpr char kModuleTitle[] = "`0Beyond The Quarry";
const std::string kOldSettings = SampleSettings::Earlier().File();
const std::string kSample = SampleSettings().File();
const std::vector<std::string> kConfigureSample = SampleSettings().ConfigureCommand();

// A host folder that the emulator shows as drive D:, with the module's directory "btq" holding
// the stand-in module as BTQ.EXE, the game's directory "Vorn" with its list holding another
// module's entry, and that module, the stand-in again, in "mods".
class DosBoxE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = DosBoxMissing(); !missing.empty()) GTEST_SKIP() << missing;
    module_ = ScratchDir::ReadFile(DosProgramsDir() + "/MODULE.COM");
    for (const char* dir : {"btq", "Vorn", "mods"}) mkdir(bbs_.File(dir).c_str(), 0755);
    bbs_.Write("btq/BTQ.EXE", module_);
    bbs_.Write("mods/SOME.EXE", module_);
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  }

  std::string Folder() const { return RealDir(bbs_.path()); }
  std::string Drive() const { return "D:=" + Folder(); }
  std::string ModuleDir() const { return Folder() + "btq"; }
  std::string List() const { return bbs_.Read("Vorn/3rdparty.dat"); }

  // Runs the program from `directory` (the module directory when empty) with the map and
  // `arguments`, and expects it to succeed.
  void Succeed(const std::vector<std::string>& arguments, const std::string& directory = "") const {
    std::vector<std::string> all = {"--drive", Drive()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramRun run =
        RunProgram(ProgramPath(), all, directory.empty() ? ModuleDir() : directory);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The batch line that has the launcher run the entry titled `title` from the list in
  // `game_dir`, its report going to the results file `result`.
  static std::string Launch(const std::string& game_dir, const std::string& title,
                            const std::string& result) {
    return "T:\\LAUNCH.COM " + game_dir + " " + title + " > R:\\" + result;
  }

  // Runs the launcher on each of `launches` (game directory and title) under the emulator with
  // the bbs folder as D: and `more` drives, and what it wrote for each.
  std::vector<LaunchRecord> RunLaunches(
      const std::vector<std::pair<std::string, std::string>>& launches,
      const std::vector<Mount>& more = {}, const std::vector<std::string>& mount_lines = {}) const {
    std::vector<Mount> mounts;
    if (mount_lines.empty()) mounts.push_back({'D', Folder()});
    mounts.insert(mounts.end(), more.begin(), more.end());
    // The game runs in its own directory.
    std::vector<std::string> lines = {"D:", "CD \\VORN"};
    for (std::size_t i = 0; i < launches.size(); ++i) {
      lines.push_back(Launch(launches[i].first, launches[i].second, std::to_string(i) + ".TXT"));
    }
    const DosBox::Results results = DosBox::Run(mounts, lines, mount_lines);
    std::vector<LaunchRecord> records;
    for (std::size_t i = 0; i < launches.size(); ++i) {
      const auto found = results.find(std::to_string(i) + ".TXT");
      records.push_back(ReadLaunchRecord(found == results.end() ? "" : found->second));
    }
    return records;
  }

  // Whether the launcher ran `command` and the module in it found the settings file at
  // `cfg_path` with `cfg` in it and the list with what the host's list holds.
  void ExpectRan(const LaunchRecord& record, const std::string& command,
                 const std::string& cfg_path, const std::string& cfg) const {
    EXPECT_EQ(record.run, command);
    EXPECT_EQ(record.tail, command.substr(command.find(' ')));
    EXPECT_EQ(record.cfg_path, cfg_path);
    EXPECT_EQ(record.cfg, cfg);
    EXPECT_EQ(record.list, List());
    EXPECT_EQ(record.end, "EXIT 00");
  }

  // Every file below the bbs folder by its name there, and what it holds.
  ScratchDir::Listing Snapshot() const {
    ScratchDir::Listing files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs_.path())) {
      if (entry.is_regular_file())
        files[std::filesystem::relative(entry.path(), bbs_.path()).string()] =
            ScratchDir::ReadFile(entry.path().string());
    }
    return files;
  }

  ScratchDir bbs_;
  std::string module_;
};

TEST_F(DosBoxE2eTest, AScriptedInstallIsRunAndTheModuleFindsBothFiles) {
  Succeed(kConfigureSample);
  Succeed({"install", "D:\\VORN"});
  const std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}});
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG", kSample);
  EXPECT_EQ(records[0].list_path, "D:\\VORN\\3RDPARTY.DAT");
}

TEST_F(DosBoxE2eTest, AnInstallFromTheMenuIsRunAndTheModuleFindsBothFiles) {
  Succeed(kConfigureSample);
  struct Row {
    const char* name;
    std::string typed;
    std::string command;  // the entry's first line
  };
  const Row rows[] = {
      {"DOS path", "D:\\VORN", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\"},
      {"DOS path in another case", "d:\\vorn", "D:\\BTQ\\BTQ.EXE * d:\\vorn\\"},
      {"from the root of the current drive", "\\Vorn\\", "D:\\BTQ\\BTQ.EXE * \\Vorn\\"},
      {"host path", Folder() + "Vorn", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\"},
      {"host path from the module directory", "../Vorn", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
    const Outcome outcome =
        RunCommand('1', kInstallPrompt, row.typed,
                   {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
    ASSERT_EQ(outcome.status, 0) << outcome.text;
    ASSERT_EQ(List(), kOtherModule + row.command + "\r\n" + kTitleLine);
    const std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}});
    ExpectRan(records[0], row.command, "D:\\BTQ\\BTQ.CFG", kSample);
  }
}

TEST_F(DosBoxE2eTest, OtherModulesEntriesStillRunAndWhatFollowsACtrlZIsLeft) {
  bbs_.Write("Vorn/3rdparty.dat", std::string(kOtherModule) + "\x1A" + "old data\r\n");
  Succeed(kConfigureSample);
  Succeed({"install", "D:\\VORN"});
  ASSERT_EQ(List(), kOtherModule + std::string("D:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n") + kTitleLine);
  const std::vector<LaunchRecord> records =
      RunLaunches({{"D:\\VORN\\", kModuleTitle}, {"D:\\VORN\\", kOtherTitle}});
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG", kSample);
  // The other module has no settings file of this module's in its directory (DOS error 2).
  ExpectRan(records[1], "D:\\MODS\\SOME.EXE * D:\\VORN\\", "D:\\MODS\\BTQ.CFG", "ERR 02");
}

TEST_F(DosBoxE2eTest, AfterUninstallTheGameFindsNoEntryAndTheOthersStillRun) {
  for (const bool scripted : {true, false}) {
    SCOPED_TRACE(scripted ? "scripted" : "menu");
    Succeed({"install", "D:\\VORN"});
    if (scripted) {
      Succeed({"uninstall", "D:\\VORN"});
    } else {
      const Outcome outcome =
          RunCommand('2', kUninstallPrompt, "D:\\VORN",
                     {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
      ASSERT_EQ(outcome.status, 0) << outcome.text;
    }
    ASSERT_EQ(List(), kOtherModule);
    const std::vector<LaunchRecord> records =
        RunLaunches({{"D:\\VORN\\", kModuleTitle}, {"D:\\VORN\\", kOtherTitle}});
    EXPECT_EQ(records[0].end, "NO ENTRY");
    EXPECT_EQ(records[0].run, "");
    ExpectRan(records[1], "D:\\MODS\\SOME.EXE * D:\\VORN\\", "D:\\MODS\\BTQ.CFG", "ERR 02");
  }
}

TEST_F(DosBoxE2eTest, TheModuleOnOneDriveAndTheGameOnAnother) {
  ScratchDir modules;
  mkdir(modules.File("Btq").c_str(), 0755);
  modules.Write("Btq/BTQ.EXE", module_);
  const std::string module_dir = RealDir(modules.path()) + "Btq";
  const std::string drives = Drive() + ";E:=" + RealDir(modules.path());
  for (const std::vector<std::string>& arguments :
       {kConfigureSample, std::vector<std::string>{"install", "D:\\VORN"}}) {
    std::vector<std::string> all = {"--drive", Drive(), "--drive", "E:=" + RealDir(modules.path())};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramRun run = RunProgram(ProgramPath(), all, module_dir);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  ASSERT_EQ(List(), kOtherModule + std::string("E:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n") + kTitleLine);
  // And in the menu, the game directory a host path on the other drive; the map from the
  // environment.
  bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  const Outcome outcome =
      RunCommand('1', kInstallPrompt, Folder() + "Vorn",
                 {.directory = module_dir, .environment = {"BTQCFG_DRIVES=" + drives}});
  ASSERT_EQ(outcome.status, 0) << outcome.text;
  ASSERT_EQ(List(), kOtherModule + std::string("E:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n") + kTitleLine);
  const std::vector<LaunchRecord> records =
      RunLaunches({{"D:\\VORN\\", kModuleTitle}}, {{'E', RealDir(modules.path())}});
  ExpectRan(records[0], "E:\\BTQ\\BTQ.EXE * D:\\VORN\\", "E:\\BTQ\\BTQ.CFG", kSample);
}

TEST_F(DosBoxE2eTest, NamesTheGameCannotTellApartAreRefusedAndWhatDosReadsStays) {
  struct Row {
    const char* name;
    std::function<void(const ScratchDir&)> twin;  // what is put beside the fixture's names
    std::vector<std::string> arguments;
    std::string directory;  // below the bbs folder, where the program runs
    std::string reason;
  };
  auto game_dir_twin = [](const ScratchDir& bbs) {
    mkdir(bbs.File("VORN").c_str(), 0755);
    bbs.Write("VORN/3rdparty.dat", kOtherModule);
  };
  auto module_dir_twin = [this](const ScratchDir& bbs) {
    mkdir(bbs.File("BTQ").c_str(), 0755);
    bbs.Write("BTQ/BTQ.EXE", module_);
  };
  const std::string vorn = "the game cannot tell 'VORN' from 'Vorn'";
  const Row rows[] = {
      {"the game directory, as spelt on the host",
       game_dir_twin,
       {"install", "D:\\Vorn"},
       "btq",
       "D:\\Vorn: " + vorn},
      {"the game directory, in upper case",
       game_dir_twin,
       {"install", "D:\\VORN"},
       "btq",
       "D:\\VORN: " + vorn},
      {"the game directory, in another case",
       game_dir_twin,
       {"uninstall", "d:\\vorn"},
       "btq",
       "d:\\vorn: " + vorn},
      {"the game directory as a host path",
       game_dir_twin,
       {"install", Folder() + "VORN"},
       "btq",
       Folder() + "VORN/: " + vorn},
      {"the list",
       [](const ScratchDir& bbs) { bbs.Write("Vorn/3RDPARTY.DAT", kOtherModule); },
       {"install", "D:\\VORN"},
       "btq",
       Folder() + "Vorn/3rdparty.dat: the game cannot tell '3RDPARTY.DAT' from '3rdparty.dat'"},
      {"the module's program",
       [this](const ScratchDir& bbs) { bbs.Write("btq/btq.exe", module_); },
       {"install", "D:\\VORN"},
       "btq",
       Folder() + "btq/BTQ.EXE: the game cannot tell 'BTQ.EXE' from 'btq.exe'"},
      {"the settings file", [](const ScratchDir& bbs) { bbs.Write("btq/btq.cfg", kOldSettings); },
       kConfigureSample, "btq",
       Folder() + "btq/BTQ.CFG: the game cannot tell 'BTQ.CFG' from 'btq.cfg'"},
      {"the module directory",
       module_dir_twin,
       {"install", "D:\\VORN"},
       "btq",
       Folder() + "btq/: the game cannot tell 'BTQ' from 'btq'"},
      {"the module directory, for configure", module_dir_twin, kConfigureSample, "BTQ",
       Folder() + "BTQ/: the game cannot tell 'BTQ' from 'btq'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bbs_.Write("btq/BTQ.CFG", kOldSettings);
    row.twin(bbs_);
    const ScratchDir::Listing before = Snapshot();
    std::vector<std::string> arguments = {"--drive", Drive()};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProgramRun run = RunProgram(ProgramPath(), arguments, bbs_.File(row.directory));
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.err.starts_with("btqcfg: " + row.reason + "\n")) << run.err;
    EXPECT_EQ(Snapshot(), before);
    // Whichever of the two DOS shows, it finds no entry of the module's and the old settings.
    const std::vector<LaunchRecord> records =
        RunLaunches({{"D:\\VORN\\", kModuleTitle}, {"D:\\VORN\\", kOtherTitle}});
    EXPECT_EQ(records[0].end, "NO ENTRY");
    EXPECT_EQ(records[1].end, "EXIT 00");
    EXPECT_EQ(records[1].list, kOtherModule);
    for (const char* twin : {"VORN", "Vorn/3RDPARTY.DAT", "btq/btq.exe", "btq/btq.cfg", "BTQ"})
      std::filesystem::remove_all(bbs_.File(twin));
  }
}

// Makes below `root` a directory whose DOS form on `drive` ("D:\" and the parts, each with its
// backslash) is `length` characters long, its parts of letters from `first` on; returns that DOS
// form and the host directory (ending with "/").
std::pair<std::string, std::string> MakeDirOfDosLength(const std::string& root, char drive,
                                                       std::size_t length, char first) {
  std::string dos = std::string(1, drive) + ":\\";
  std::string host = root;
  for (char letter = first; dos.size() < length; ++letter) {
    const std::size_t left = length - dos.size();
    // Eight letters and a backslash, unless what is left is shorter or would leave one alone.
    const std::size_t size = left >= 11 ? 8 : (left > 9 ? left - 3 : left - 1);
    dos += std::string(size, letter) + "\\";
    host += std::string(size, letter) + "/";
    mkdir(host.c_str(), 0755);
  }
  return {dos, host};
}

TEST_F(DosBoxE2eTest, DosBoxRunsAndOpensFullNamesOfUpTo81Characters) {
  // The edge of the emulator itself, which the program's rule of 79 keeps inside of: a program
  // of 81 characters runs and one of 82 does not; a list of 81 opens and one of 82 does not.
  std::string list;
  std::vector<std::pair<std::string, std::string>> launches;
  for (const std::size_t length : {std::size_t{81}, std::size_t{82}}) {
    const auto [dos, host] = MakeDirOfDosLength(Folder(), 'D', length - 7, 'A');
    bbs_.Write(host.substr(Folder().size()) + "BTQ.EXE", module_);
    list += dos + "BTQ.EXE * D:\\VORN\\\r\nP" + std::to_string(length) + "\r\n";
    launches.push_back({"D:\\VORN\\", "P" + std::to_string(length)});
    const auto [game_dos, game_host] = MakeDirOfDosLength(Folder(), 'D', length - 12, 'K');
    bbs_.Write(game_host.substr(Folder().size()) + "3RDPARTY.DAT",
               "D:\\MODS\\SOME.EXE * " + game_dos + "\r\nL" + std::to_string(length) + "\r\n");
    launches.push_back({game_dos, "L" + std::to_string(length)});
  }
  bbs_.Write("Vorn/3rdparty.dat", list);
  const std::vector<LaunchRecord> records = RunLaunches(launches);
  EXPECT_EQ(records[0].end, "EXIT 00");
  EXPECT_EQ(records[1].end, "EXIT 00");
  EXPECT_EQ(records[2].end, "EXEC ERROR 02");
  EXPECT_EQ(records[3].end, "LIST ERR 03");
}

TEST_F(DosBoxE2eTest, FullNamesLongerThanDosTakesAreRefusedBeforeAnythingIsWritten) {
  struct Row {
    const char* name;
    std::size_t module_length;         // of the module directory's DOS form, with "BTQ.EXE" 7 more
    std::size_t game_length;           // of the game directory's, with "3rdparty.dat" 12 more
    std::vector<std::string> command;  // the game directory is added to install's
    std::string reason;                // after the path; empty when the command succeeds
  };
  const std::string too_long = "characters, more than the 79 DOS takes";
  const Row rows[] = {
      {"both at the edge", 72, 67, {"install"}, ""},
      {"the list one over",
       72,
       68,
       {"install"},
       "the full DOS name of 3rdparty.dat here has 80 " + too_long},
      {"the program one over",
       73,
       67,
       {"install"},
       "the full DOS name of BTQ.EXE here has 80 " + too_long},
      {"the settings file one over", 73, 67, kConfigureSample,
       "the full DOS name of BTQ.CFG here has 80 " + too_long},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir drive;
    const std::string root = RealDir(drive.path());
    const auto [module_dos, module_host] = MakeDirOfDosLength(root, 'E', row.module_length, 'A');
    const auto [game_dos, game_host] = MakeDirOfDosLength(root, 'E', row.game_length, 'K');
    WriteHostFile(module_host + "BTQ.EXE", module_);
    WriteHostFile(game_host + "3rdparty.dat", kOtherModule);
    std::vector<std::string> arguments = {"--drive", "E:=" + root};
    arguments.insert(arguments.end(), row.command.begin(), row.command.end());
    const bool install = row.command.front() == "install";
    if (install) arguments.push_back(game_dos);
    const ProgramRun run = RunProgram(ProgramPath(), arguments, module_host);
    if (row.reason.empty()) {
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<LaunchRecord> records =
          RunLaunches({{game_dos, kModuleTitle}}, {{'E', root}});
      EXPECT_EQ(records[0].run, module_dos + "BTQ.EXE * " + game_dos);
      EXPECT_EQ(records[0].list, ScratchDir::ReadFile(game_host + "3rdparty.dat"));
      EXPECT_EQ(records[0].end, "EXIT 00");
      continue;
    }
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.err.starts_with(
        "btqcfg: " + (install && row.game_length > 67 ? game_dos : module_host) + ": " +
        row.reason + "\n"))
        << run.err;
    EXPECT_EQ(ScratchDir::ReadFile(game_host + "3rdparty.dat"), kOtherModule);
    EXPECT_EQ(ScratchDir::ListDirectory(module_host).size(), 1u);

    // The menu shows the reason on the line before the runtime-error line; what it refuses in
    // the module directory it refuses before the first question.
    const bool at_the_list = install && row.game_length > 67;
    PtySession session(ProgramPath(),
                       {.directory = module_host, .arguments = {"--drive", "E:=" + root}});
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(install ? "1" : "3");
    if (at_the_list) {
      ASSERT_TRUE(session.WaitFor(kInstallPrompt));
      session.Type(game_dos + kEnter);
    }
    EXPECT_EQ(session.WaitForExit(), 3);
    const std::string& screen = session.text();
    EXPECT_NE(screen.find("\r\nbtqcfg: " + (at_the_list ? game_dos : module_host) + ": " +
                          row.reason + "\r\nRuntime error 003 at "),
              std::string::npos)
        << screen;
    if (!at_the_list) {
      EXPECT_EQ(screen.find(install ? kInstallPrompt : "Name of BBS? -> "), std::string::npos)
          << screen;
    }
    EXPECT_EQ(ScratchDir::ReadFile(game_host + "3rdparty.dat"), kOtherModule);
    EXPECT_EQ(ScratchDir::ListDirectory(module_host).size(), 1u);
  }
}

TEST_F(DosBoxE2eTest, SlashesInADosPathAreSeparatorsAndTheEntryHoldsBackslashes) {
  Succeed(kConfigureSample);
  struct Row {
    const char* name;
    bool menu;
    std::string typed;
    std::string game_dir;  // as the entry holds it
  };
  const Row rows[] = {
      {"menu", true, "D:/VORN", "D:\\VORN\\"},
      {"menu, another case and a slash at the end", true, "d:/Vorn/", "d:\\Vorn\\"},
      {"menu, from the root of the current drive", true, "\\BTQ/../VORN", "\\BTQ\\..\\VORN\\"},
      {"scripted", false, "d:/vorn/", "D:\\VORN\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
    if (row.menu) {
      const Outcome outcome =
          RunCommand('1', kInstallPrompt, row.typed,
                     {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
      ASSERT_EQ(outcome.status, 0) << outcome.text;
    } else {
      Succeed({"install", row.typed});
    }
    const std::string command = "D:\\BTQ\\BTQ.EXE * " + row.game_dir;
    ASSERT_EQ(List(), kOtherModule + command + "\r\n" + kTitleLine);
    // DOS itself opens the list through the path with slashes as well.
    const std::vector<LaunchRecord> records =
        RunLaunches({{"D:\\VORN\\", kModuleTitle}, {"D:/VORN/", kModuleTitle}});
    ExpectRan(records[0], command, "D:\\BTQ\\BTQ.CFG", kSample);
    ExpectRan(records[1], command, "D:\\BTQ\\BTQ.CFG", kSample);
    // Found again when typed the same way.
    if (row.menu) {
      const Outcome outcome =
          RunCommand('2', kUninstallPrompt, row.typed,
                     {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
      EXPECT_NE(outcome.text.find(kRemoved), std::string::npos) << outcome.text;
      EXPECT_EQ(List(), kOtherModule);
    }
  }
}

TEST_F(DosBoxE2eTest, CheckReportsWhatTheLauncherReadsAmiss) {
  const std::string entry = "D:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n" + std::string(kTitleLine);
  struct Row {
    const char* name;
    std::string list;
    std::string out;  // check's report
    bool found;       // whether the launcher finds and runs the module's entry
  };
  const Row rows[] = {
      {"in step", kOtherModule + entry, "", true},
      {"a lone empty line before the entry", kOtherModule + std::string("\r\n") + entry,
       "3rdparty.dat:3: an empty line, which puts the entries after it out of step\n"
       "3rdparty.dat:5: a command line without a title line after it\n"
       "3rdparty.dat:5: the program '`0Beyond' is not found through the drive map\n",
       false},
      {"the entry after a Ctrl-Z", kOtherModule + std::string("\x1A") + entry,
       "3rdparty.dat:3: data after a Ctrl-Z, which the game does not read\n", false},
      {"the entry twice, the second for another game",
       kOtherModule + entry + "D:\\BTQ\\BTQ.EXE * D:\\OTHER\\\r\n" + kTitleLine,
       "3rdparty.dat:5: another entry of this module; the first is on line 3\n"
       "3rdparty.dat:5: an entry of this module for another game directory\n",
       true},
      {"another module's program missing", "D:\\MODS\\GONE.EXE * D:\\VORN\\\r\n`0Gone\r\n" + entry,
       "3rdparty.dat:1: the program 'D:\\MODS\\GONE.EXE' is not found through the drive map\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bbs_.Write("Vorn/3rdparty.dat", row.list);
    const ProgramRun run =
        RunProgram(ProgramPath(), {"--drive", Drive(), "check", "D:\\VORN"}, ModuleDir());
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, row.out.empty() ? 0 : 1);
    EXPECT_EQ(List(), row.list);
    EXPECT_EQ(ScratchDir::ListDirectory(ModuleDir()).size(), 1u);
    const std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}});
    EXPECT_EQ(records[0].end, row.found ? "EXIT 00" : "NO ENTRY");
  }
}

TEST_F(DosBoxE2eTest, EveryCommandFindsTheEntryTheGameRunsHoweverItSpellsTheDirectory) {
  auto entry = [](const std::string& command) { return command + "\r\n" + kTitleLine; };
  struct Row {
    const char* name;
    std::string dir;                     // the game directory's folder, D:\ and it in upper case
    std::string entries;                 // this module's entries in its list, after another's
    std::vector<std::string> arguments;  // a scripted command, or the menu's key and the answer
    int status;
    std::string said;           // the report line
    std::string err;            // of a scripted command
    std::string entries_after;  // this module's entries then
    std::string runs;           // what DOS runs for the module's title; empty for none
    std::string read_dir = "";  // whose list the module then reads, where not the row's own
  };
  const std::string lower_g3 = "d:\\btq\\BTQ.EXE * d:\\g3\\";
  const Row rows[] = {
      {"install, the entry in lower case",
       "g1",
       entry("d:\\btq\\BTQ.EXE * d:\\g1\\"),
       {"install", "D:\\G1"},
       0,
       kAlreadyInstalled,
       "",
       entry("d:\\btq\\BTQ.EXE * d:\\g1\\"),
       "d:\\btq\\BTQ.EXE * d:\\g1\\"},
      {"uninstall, the entry in lower case",
       "g2",
       entry("d:\\btq\\BTQ.EXE * d:\\g2\\"),
       {"uninstall", "D:\\G2"},
       0,
       kRemoved,
       "",
       "",
       ""},
      {"status, the entry in lower case",
       "g3",
       entry(lower_g3),
       {"status", "D:\\G3"},
       0,
       kStatusInstalled,
       "btqcfg: " + Folder() + "g3/3rdparty.dat: line 3: the entry is spelt '" + lower_g3 + "'\n",
       entry(lower_g3),
       lower_g3},
      {"install of the host path, the entry with slashes from the root",
       "g4",
       entry("D:/BTQ/BTQ.EXE * /G4/"),
       {"install", Folder() + "g4"},
       0,
       kAlreadyInstalled,
       "",
       entry("D:/BTQ/BTQ.EXE * /G4/"),
       "D:/BTQ/BTQ.EXE * /G4/"},
      {"the menu's uninstall, typed in lower case",
       "g5",
       entry("D:\\BTQ\\BTQ.EXE * D:\\G5\\"),
       {"2", "d:\\g5"},
       0,
       kRemoved,
       "",
       "",
       ""},
      {"the menu's install, typed from the root",
       "g6",
       entry("D:\\BTQ\\BTQ.EXE * D:\\G6\\"),
       {"1", "\\g6"},
       0,
       kAlreadyInstalled,
       "",
       entry("D:\\BTQ\\BTQ.EXE * D:\\G6\\"),
       "D:\\BTQ\\BTQ.EXE * D:\\G6\\"},
      {"uninstall of two spellings",
       "g7",
       entry("d:\\btq\\btq.exe * d:\\g7\\") + entry("D:\\BTQ\\BTQ.EXE * D:\\G7\\"),
       {"uninstall", "D:\\G7"},
       0,
       kRemoved,
       "",
       "",
       ""},
      {"check of two spellings",
       "g8",
       entry("d:\\btq\\BTQ.EXE * d:\\g8\\") + entry("D:\\BTQ\\BTQ.EXE * D:\\G8\\"),
       {"check", "D:\\G8"},
       1,
       "3rdparty.dat:5: another entry of this module; the first is on line 3",
       "",
       entry("d:\\btq\\BTQ.EXE * d:\\g8\\") + entry("D:\\BTQ\\BTQ.EXE * D:\\G8\\"),
       "d:\\btq\\BTQ.EXE * d:\\g8\\"},
      {"uninstall, the entry for another directory",
       "g9",
       entry("D:\\BTQ\\BTQ.EXE * D:\\VORN\\"),
       {"uninstall", "D:\\G9"},
       0,
       kNotInstalled,
       "",
       entry("D:\\BTQ\\BTQ.EXE * D:\\VORN\\"),
       "D:\\BTQ\\BTQ.EXE * D:\\VORN\\",
       "Vorn"},
  };
  std::vector<std::pair<std::string, std::string>> launches;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mkdir(bbs_.File(row.dir).c_str(), 0755);
    bbs_.Write(row.dir + "/3rdparty.dat", kOtherModule + row.entries);
    const bool menu = row.arguments.front().size() == 1;
    if (menu) {
      const char key = row.arguments.front().front();
      const Outcome outcome =
          RunCommand(key, key == '1' ? kInstallPrompt : kUninstallPrompt, row.arguments.back(),
                     {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
      EXPECT_EQ(outcome.status, row.status);
      EXPECT_NE(outcome.text.find("\r\n" + row.said + "\r\n"), std::string::npos) << outcome.text;
    } else {
      std::vector<std::string> arguments = {"--drive", Drive()};
      arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
      const ProgramRun run = RunProgram(ProgramPath(), arguments, ModuleDir());
      EXPECT_EQ(run.status, row.status);
      EXPECT_EQ(run.out, row.said + "\n");
      EXPECT_EQ(run.err, row.err);
    }
    EXPECT_EQ(bbs_.Read(row.dir + "/3rdparty.dat"), kOtherModule + row.entries_after);
    std::string dos_dir = row.dir;
    for (char& c : dos_dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    launches.push_back({"D:\\" + dos_dir + "\\", kModuleTitle});
  }
  // What DOS then runs of each list, all in one start of the emulator.
  const std::vector<LaunchRecord> records = RunLaunches(launches);
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const Row& row = rows[index];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(records[index].run, row.runs);
    EXPECT_EQ(records[index].end, row.runs.empty() ? "NO ENTRY" : "EXIT 00");
    if (!row.runs.empty()) {
      EXPECT_EQ(records[index].list,
                bbs_.Read((row.read_dir.empty() ? row.dir : row.read_dir) + "/3rdparty.dat"));
    }
  }
}

TEST_F(DosBoxE2eTest, CheckFindsTheProgramsOfTheListAsDosRunsThem) {
  // Programs beside the module, under names DOS cuts, a long folder DOS shows by a short name of
  // its own, and two names DOS cannot tell apart; E: is a drive of their folder.
  for (const char* dir : {"OTHER", "othermodule", "TWIN", "OTHERDIR"}) {
    mkdir(bbs_.File(dir).c_str(), 0755);
  }
  for (const char* program :
       {"OTHER/OTHER.EXE", "OTHER/OTHERPRO.EXE", "OTHER/OTHERPROGRAM.EXE", "othermodule/OTHER.EXE",
        "TWIN/OTHER.EXE", "TWIN/other.exe", "OTHERDIR/OTHER.EXE"}) {
    bbs_.Write(program, module_);
  }
  const std::string e_drive = "E:=" + Folder() + "OTHER";
  struct Row {
    const char* name;
    std::string program;  // with what else its command line holds before " * D:\VORN\"
    std::string found;    // after "the program 'PROGRAM'" on standard output; none where empty
    bool note = false;    // said on standard error instead, as it cannot be checked
  };
  const std::string not_found = " is not found through the drive map";
  const std::string may_be_short =
      "may be a short name that the emulator gives a long host name there by a rule of its own";
  const Row rows[] = {
      {"a name DOS cuts to 8.3", "D:\\OTHER\\OTHERPROG.EXE", ""},
      {"an extension DOS cuts to 3", "D:\\OTHER\\OTHER.EXEC", ""},
      {"a folder DOS cuts to 8", "D:\\OTHERDIRX\\OTHER.EXE", ""},
      {"a folder with a dot at its end", "D:\\OTHER.\\OTHER.EXE", ""},
      {"a long name DOS cuts to another there", "D:\\OTHER\\OTHERPROGRAM.EXE", ""},
      {"from the current directory of the game's drive", "D:..\\OTHER\\OTHER.EXE", ""},
      {"relative to the game directory", "..\\OTHER\\OTHER.EXE", ""},
      {"from the root of the game's drive", "\\OTHER\\OTHER.EXE", ""},
      {"in the game directory, from the current directory of its drive", "D:OTHER.EXE",
       "'D:OTHER.EXE'" + not_found},
      {"from the root of another drive, its current directory", "E:OTHER.EXE", ""},
      {"above the root of another drive", "E:..\\OTHER.EXE", ""},
      {"DOSBox's own", "Z:\\COMMAND.COM /C REM", ""},
      {"DOSBox's own, from the current directory of its drive", "z:mem.com", ""},
      {"not DOSBox's own", "Z:\\NOPE.COM", "'Z:\\NOPE.COM'" + not_found},
      {"a short name of a long folder", "D:\\OTHERM~1\\OTHER.EXE",
       "'D:\\OTHERM~1\\OTHER.EXE' cannot be checked: 'OTHERM~1' " + may_be_short, true},
      {"a short name of a long program", "D:\\OTHER\\OTHERP~1.EXE",
       "'D:\\OTHER\\OTHERP~1.EXE' cannot be checked: 'OTHERP~1.EXE' " + may_be_short, true},
      {"case twins", "D:\\TWIN\\OTHER.EXE",
       "'D:\\TWIN\\OTHER.EXE': the game cannot tell 'OTHER.EXE' from 'other.exe'"},
      {"not there", "D:\\OTHER\\GONE.EXE", "'D:\\OTHER\\GONE.EXE'" + not_found},
      {"without its extension", "D:\\OTHER\\OTHER", "'D:\\OTHER\\OTHER'" + not_found},
  };
  std::string list;
  std::string out;
  std::string err;
  std::vector<std::pair<std::string, std::string>> launches;
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const Row& row = rows[index];
    const std::string title = "T" + std::to_string(index);
    list += row.program + " * D:\\VORN\\\r\n" + title + "\r\n";
    launches.push_back({"D:\\VORN\\", title});
    if (row.found.empty()) continue;
    const std::string report =
        "3rdparty.dat:" + std::to_string(2 * index + 1) + ": the program " + row.found + "\n";
    (row.note ? err : out) += row.note ? "btqcfg: " + report : report;
  }
  bbs_.Write("Vorn/3rdparty.dat", list);
  const ProgramRun run = RunProgram(
      ProgramPath(), {"--drive", Drive(), "--drive", e_drive, "check", "D:\\VORN"}, ModuleDir());
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.status, out.empty() ? 0 : 1);

  // DOS runs each program that check passes or cannot check, and none that it finds amiss but the
  // case twins, of which DOSBox picks one. DOSBox's own drive shows what the program takes it to.
  std::vector<std::string> lines = {"D:", "CD \\VORN", "DIR Z:\\ /B > R:\\Z.TXT"};
  for (std::size_t index = 0; index < launches.size(); ++index) {
    lines.push_back(
        Launch(launches[index].first, launches[index].second, std::to_string(index) + ".TXT"));
  }
  const DosBox::Results results = DosBox::Run({{'D', Folder()}, {'E', Folder() + "OTHER"}}, lines);
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    const Row& row = rows[index];
    SCOPED_TRACE(row.name);
    const auto found = results.find(std::to_string(index) + ".TXT");
    const LaunchRecord record = ReadLaunchRecord(found == results.end() ? "" : found->second);
    EXPECT_EQ(record.run, row.program + " * D:\\VORN\\");
    const bool runs = row.found.empty() || row.note || std::string(row.name) == "case twins";
    EXPECT_EQ(record.end, runs ? "EXIT 00" : "EXEC ERROR 02");
  }
  // Every file of DOSBox's own drive is one the program finds there.
  const auto z_drive = results.find("Z.TXT");
  ASSERT_NE(z_drive, results.end());
  std::stringstream names(z_drive->second);
  std::string z_list;
  for (std::string name; std::getline(names, name);) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) z_list += "Z:\\" + name + " * D:\\VORN\\\r\n`0Z\r\n";
  }
  EXPECT_NE(z_list.find("Z:\\COMMAND.COM"), std::string::npos) << z_drive->second;
  bbs_.Write("Vorn/3rdparty.dat", z_list);
  const ProgramRun z_check =
      RunProgram(ProgramPath(), {"--drive", Drive(), "check", "D:\\VORN"}, ModuleDir());
  EXPECT_EQ(z_check.out, "");
  EXPECT_EQ(z_check.status, 0);
}

// A game directory of its own for each row, "D:\<name>", holding a list of `bytes`.
std::string RowGameDir(const ScratchDir& bbs, const std::string& name, const std::string& bytes) {
  mkdir(bbs.File(name).c_str(), 0755);
  bbs.Write(name + "/3rdparty.dat", bytes);
  return "D:\\" + name + "\\";
}

TEST_F(DosBoxE2eTest, CheckReadsTheLinesAsTheLauncherDoes) {
  // A CR ends a line, an LF right after it belongs to the line end, a bare LF is a character of
  // the line: what check reports matches what the launcher finds, one row a game directory, all
  // of them in one start of the emulator.
  struct Row {
    const char* name;
    std::string dir;    // below the bbs folder
    std::string other;  // another module's entry and what follows it, before this module's
    std::string ends;   // the line end of this module's two lines
    std::string out;    // check's report
    bool found;         // whether the launcher finds and runs the module's entry
  };
  const std::string lf_words =
      "a bare LF, which the game reads as a character of the line and other readers may take for "
      "a line end";
  const Row rows[] = {
      {"every line ended by a bare CR", "BARECR", "D:\\MODS\\SOME.EXE * D:\\BARECR\\\r`0Some\r",
       "\r", "", true},
      {"a CR CR LF after a title", "CRCRLF", "D:\\MODS\\SOME.EXE * D:\\CRCRLF\\\r\n`0Some\r\r\n",
       "\r\n",
       "3rdparty.dat:3: an empty line, made by a CR alone at the end of the line before it, which "
       "puts the entries after it out of step\n"
       "3rdparty.dat:5: a command line without a title line after it\n"
       "3rdparty.dat:5: the program '`0Beyond' is not found through the drive map\n",
       false},
      {"a bare LF inside a title", "LFTITLE",
       "D:\\MODS\\SOME.EXE * D:\\LFTITLE\\\r\n`0Some\nModule\r\n", "\r\n",
       "3rdparty.dat:2: " + lf_words + "\n", true},
      {"lines ended by a bare LF", "LFLINES", "D:\\MODS\\SOME.EXE * D:\\LFLINES\\\n`0Some\n", "\n",
       "3rdparty.dat:1: " + lf_words +
           "\n3rdparty.dat:1: a command line without a title line after it\n",
       false},
      {"an ESC sequence in a program's name", "ESC",
       "D:\\MODS\\\x1b[2J.EXE * D:\\ESC\\\r\n`0Gone\r\n", "\r\n",
       "3rdparty.dat:1: the program 'D:\\MODS\\\\x1B[2J.EXE' is not found through the drive map\n",
       true},
  };
  std::vector<std::pair<std::string, std::string>> launches;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string list =
        row.other + "D:\\BTQ\\BTQ.EXE * D:\\" + row.dir + "\\" + row.ends + kModuleTitle + row.ends;
    const std::string game_dir = RowGameDir(bbs_, row.dir, list);
    const ProgramRun run =
        RunProgram(ProgramPath(), {"--drive", Drive(), "check", game_dir}, ModuleDir());
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, row.out.empty() ? 0 : 1);
    EXPECT_EQ(bbs_.Read(row.dir + "/3rdparty.dat"), list);
    launches.push_back({game_dir, kModuleTitle});
  }
  const std::vector<LaunchRecord> records = RunLaunches(launches);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(records[i].end, rows[i].found ? "EXIT 00" : "NO ENTRY");
    if (rows[i].found) {
      EXPECT_EQ(records[i].run, "D:\\BTQ\\BTQ.EXE * D:\\" + rows[i].dir + "\\");
    }
  }
}

TEST_F(DosBoxE2eTest, InstallWritesNoEntryTheLauncherWouldReadOutOfStep) {
  // Empty lines at the very end go, and the entry is read in step; a list whose pairs are out of
  // step already, or whose lines end in a bare LF, is refused and left as it is. One row a game
  // directory, all of them in one start of the emulator.
  struct Row {
    const char* name;
    std::string dir;  // below the bbs folder
    std::string list;
    bool menu;
    std::string kept;  // what stands before the entry afterwards
    std::string why;   // the reason of a refusal, or empty
  };
  const std::string other = "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r\n";
  const Row rows[] = {
      {"an empty line at the end", "EMPTY", other + "\r\n", false, other, ""},
      {"an empty line at the end, from the menu", "MENU", other + "\r\n", true, other, ""},
      {"empty lines at the end, one made by a CR alone", "CREND",
       "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r\r\n\r\n", false,
       "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r", ""},
      {"an empty line between entries", "BETWEEN", "\r\n" + other, false, "",
       "line 1: an empty line, which puts the entries after it out of step; delete that line"},
      {"lines ended by a bare LF", "LFLINES", "D:\\MODS\\SOME.EXE * D:\\VORN\\\n`0Some Module\n",
       false, "",
       "line 1: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does"},
      {"a command line without its title", "NOTITLE", other + "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n",
       false, "",
       "line 3: a command line without a title line after it; put the title line of its entry "
       "after it, or delete it"},
  };
  Succeed(kConfigureSample);
  std::vector<std::pair<std::string, std::string>> launches;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string game_dir = RowGameDir(bbs_, row.dir, row.list);
    const std::string list_name = bbs_.File(row.dir + "/3rdparty.dat");
    const std::string entry = "D:\\BTQ\\BTQ.EXE * " + game_dir + "\r\n" + kTitleLine;
    if (row.menu) {
      const Outcome outcome =
          RunCommand('1', kInstallPrompt, game_dir,
                     {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
      EXPECT_EQ(outcome.status, 0) << outcome.text;
      EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
    } else {
      const ProgramRun run =
          RunProgram(ProgramPath(), {"--drive", Drive(), "install", game_dir}, ModuleDir());
      if (row.why.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(kInstalled) + "\n");
      } else {
        EXPECT_EQ(run.status, 65);
        EXPECT_EQ(run.out, "Entry would be read out of step, igm NOT installed!\n");
        EXPECT_EQ(run.err, "btqcfg: " + list_name + ": " + row.why + ", then install again\n");
      }
    }
    EXPECT_EQ(ScratchDir::ReadFile(list_name), row.why.empty() ? row.kept + entry : row.list);
    launches.push_back({game_dir, kModuleTitle});
  }
  const std::vector<LaunchRecord> records = RunLaunches(launches);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    if (rows[i].why.empty()) {
      EXPECT_EQ(records[i].run, "D:\\BTQ\\BTQ.EXE * D:\\" + rows[i].dir + "\\");
      EXPECT_EQ(records[i].cfg, kSample);
      EXPECT_EQ(records[i].end, "EXIT 00");
    } else {
      EXPECT_EQ(records[i].end, "NO ENTRY");
    }
  }
}

TEST_F(DosBoxE2eTest, TheDrivesOfTheEmulatorsOwnConfigurationThroughALink) {
  // The configuration DOSBox itself runs, its folder named through a link with a space.
  ScratchDir links;
  const std::string link = RealDir(links.path()) + "bbs link";
  std::filesystem::create_directory_symlink(bbs_.path(), link);
  const std::vector<std::string> mount_lines = {
      "mount d \"" + link + "\" -t dir -freesize 1024",
      "imgmount e " + RealDir(links.path()) + "disk.img -t hdd",
  };
  std::string conf = "[sdl]\noutput=surface\n[autoexec]\n";
  for (const std::string& line : mount_lines) conf += line + "\n";
  links.Write("dosbox.conf", conf);
  const std::string note =
      "btqcfg: " + links.File("dosbox.conf") + ": line 5: passed over, as it mounts an image\n";

  ProgramRun run =
      RunProgram(ProgramPath(), {"--dosbox-conf", links.File("dosbox.conf"), "install", "D:\\VORN"},
                 ModuleDir());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, note);
  run = RunProgram(ProgramPath(), kConfigureSample, ModuleDir(),
                   {"BTQCFG_DOSBOX_CONF=" + links.File("dosbox.conf")});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(List(), kOtherModule + std::string("D:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n") + kTitleLine);
  std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}}, {}, mount_lines);
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG", kSample);

  // The menu, with the configuration from the environment.
  bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  const Outcome outcome =
      RunCommand('1', kInstallPrompt, "d:\\vorn",
                 {.directory = ModuleDir(),
                  .environment = {"BTQCFG_DOSBOX_CONF=" + links.File("dosbox.conf")}});
  ASSERT_EQ(outcome.status, 0) << outcome.text;
  records = RunLaunches({{"D:\\VORN\\", kModuleTitle}}, {}, mount_lines);
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * d:\\vorn\\", "D:\\BTQ\\BTQ.CFG", kSample);
}

TEST_F(DosBoxE2eTest, AnInstallWritesTheListOfTheFolderTheConfigurationLeavesMounted) {
  // Another folder is D: first, with a list of its own, and is unmounted before the bbs folder.
  ScratchDir other;
  mkdir(other.File("Vorn").c_str(), 0755);
  other.Write("Vorn/3rdparty.dat", kOtherModule);
  const std::vector<std::string> mount_lines = {"mount d \"" + RealDir(other.path()) + "\"",
                                                "mount -u d", "mount d \"" + Folder() + "\""};
  auto conf_of = [&other](const std::vector<std::string>& lines) {
    std::string conf = "[autoexec]\n";
    for (const std::string& line : lines) conf += line + "\n";
    other.Write("dosbox.conf", conf);
    return other.File("dosbox.conf");
  };
  ProgramRun run = RunProgram(
      ProgramPath(), {"--dosbox-conf", conf_of(mount_lines), "install", "D:\\VORN"}, ModuleDir());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(other.Read("Vorn/3rdparty.dat"), kOtherModule);
  const std::vector<LaunchRecord> records =
      RunLaunches({{"D:\\VORN\\", kModuleTitle}}, {}, mount_lines);
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG", "ERR 02");

  // Unmounted and not mounted again, D: is no drive of the game's: nothing is written.
  bbs_.Write("Vorn/3rdparty.dat", kOtherModule);
  const ScratchDir::Listing before = Snapshot();
  const std::string conf = conf_of({mount_lines[0], mount_lines[1]});
  run = RunProgram(ProgramPath(), {"--dosbox-conf", conf, "install", "D:\\VORN"}, ModuleDir());
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.err,
            "btqcfg: DOSBox configuration '" + conf +
                "' mounts no folder as a drive\nTry 'btqcfg --help' for more information.\n");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(other.Read("Vorn/3rdparty.dat"), kOtherModule);
}

TEST_F(DosBoxE2eTest, TheModuleReadsItsSettingsByteForByteInItsCodePage) {
  Succeed({"install", "D:\\VORN"});
  struct Row {
    const char* name;
    std::vector<std::string> before;  // options before the command
    std::string bbs_name;             // as given, in UTF-8
    std::string stored;               // as the module reads it
    std::string shown = bbs_name;     // as show gives it back, where that is not as given
  };
  const Row rows[] = {
      {"437 by default", {}, "Caf\xc3\xa9 Nord", "Caf\x82 Nord"},
      // Every page shows its byte 0x7F as a house; show gives the byte back as DEL.
      {"the house, in 437", {}, "\xe2\x8c\x82 Nord", "\x7f Nord", "\x7f Nord"},
      {"the house, in 866", {"--code-page", "866"}, "\xe2\x8c\x82", "\x7f", "\x7f"},
      {"858",
       {"--code-page", "858"},
       "\xe2\x82\xac"
       "5 Caf\xc3\xa9",
       "\xd5"
       "5 Caf\x82"},
      {"866",
       {"--code-page", "866"},
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
       "\x8f\xe0\xa8\xa2\xa5\xe2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments = row.before;
    for (const std::string& argument :
         SampleSettings().With(&SettingsRecord::BbsName, row.bbs_name).ConfigureCommand()) {
      arguments.push_back(argument);
    }
    Succeed(arguments);
    const std::string settings = SampleSettings().With(&SettingsRecord::BbsName, row.stored).File();
    const std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}});
    ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG", settings);
    // And back into UTF-8 for the terminal.
    std::vector<std::string> show = row.before;
    show.push_back("show");
    std::vector<std::string> all = {"--drive", Drive()};
    all.insert(all.end(), show.begin(), show.end());
    const ProgramRun shown = RunProgram(ProgramPath(), all, ModuleDir());
    EXPECT_TRUE(shown.out.starts_with("--bbs-name '" + row.shown + "'\n")) << shown.out;
  }
  // Typed in the menu on a UTF-8 terminal.
  PtySession session(ProgramPath(), {.directory = ModuleDir(), .arguments = {"--drive", Drive()}});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  ASSERT_TRUE(AnswerEach(
      session, SampleSettings().With(&SettingsRecord::BbsName, "Caf\xc3\xa9").Answers("y")));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::vector<LaunchRecord> records = RunLaunches({{"D:\\VORN\\", kModuleTitle}});
  ExpectRan(records[0], "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "D:\\BTQ\\BTQ.CFG",
            SampleSettings().With(&SettingsRecord::BbsName, "Caf\x82").File());
}

}  // namespace
}  // namespace btq::testing
