// The program under the conditions a process can be started in or put through: standard
// descriptors closed, a file-size limit, a module directory that cannot be listed or that is
// removed while the program runs, and job control.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

namespace btq::testing {
namespace {

constexpr char kSaved[] = "Configuration file saved.";
constexpr char kOtherLines[] = "SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n";
const std::string kSample = SampleSettings().File();
constexpr char kDefaultForeground[] = "\x1b[39m";
constexpr char kGreen[] = "\x1b[22;32m";
constexpr uid_t kNobody = 65534;

// Waits, without a fixed delay, until `done` holds; false if it does not within the patience.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + PtySession::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Dialogue InstallDialogue(const std::string& game_dir) {
  return {{kMenuPrompt, "1"}, {kInstallPrompt, game_dir + kEnter}};
}
Dialogue UninstallDialogue(const std::string& game_dir) {
  return {{kMenuPrompt, "2"}, {kUninstallPrompt, game_dir + kEnter}};
}
Dialogue ConfigureDialogue() {
  Dialogue dialogue = {{kMenuPrompt, "3"}};
  for (const Answer& answer : SampleSettings().Answers("y")) dialogue.push_back(answer);
  return dialogue;
}

// Whether the terminal is back in the modes it had before the program started.
void ExpectModesAsFound(const PtySession& session) {
  const struct termios now = session.ModesNow();
  const struct termios& before = session.modes_at_start();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(now.c_cc[i], before.c_cc[i]) << "c_cc " << i;
}

bool IsRaw(const PtySession& session) { return (session.ModesNow().c_lflag & ICANON) == 0; }

std::set<std::string> Names(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class ProcessE2eTest : public ::testing::Test {
 protected:
  // The program directory holds the module's program, as the menu's Install and Configure want.
  ProcessE2eTest() { program_dir_.Write("BTQ.EXE", "MZ"); }

  PtySession::Options InProgramDir() const { return {.directory = program_dir_.path().string()}; }
  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string Entry() const {
    return RealDir(program_dir_.path()) + "BTQ.EXE * " + GameDir() + "\r\n" + kTitleLine;
  }
  std::string List() const { return game_dir_.Read("3rdparty.dat"); }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
};

// ===== Closed standard descriptors =====

// What a descriptor of the running program names, as /proc shows it.
std::string DescriptorTarget(pid_t pid, int fd) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? "" : target.string();
}

TEST_F(ProcessE2eTest, ClosedInputIsTheEndOfInput) {
  struct Row {
    const char* name;
    std::vector<int> closed;
    bool output_shown;
  };
  const Row rows[] = {
      {"input", {0}, true},
      {"input and output", {0, 1}, false},
      {"input, output and error", {0, 1, 2}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PtySession::Options options = InProgramDir();
    options.before_exec = [&] {
      for (int fd : row.closed) close(fd);
    };
    PtySession session(ProgramPath(), options);
    EXPECT_EQ(session.WaitForExit(), 255);
    if (row.output_shown) {
      // Output processing stays on, as the input is no terminal to set modes on.
      EXPECT_NE(session.text().find(std::string(kMenuPrompt) + "^C\r"), std::string::npos)
          << session.text();
    } else {
      EXPECT_EQ(session.output(), "");
    }
    EXPECT_EQ(Names(program_dir_.path()), std::set<std::string>{"BTQ.EXE"});
  }
}

TEST_F(ProcessE2eTest, ClosedOutputsGetTheNullDeviceAndTheProgramWorks) {
  struct Row {
    const char* name;
    std::vector<int> closed;
  };
  const Row rows[] = {{"output", {1}}, {"error", {2}}, {"output and error", {1, 2}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", kOtherLines);
    PtySession::Options options = InProgramDir();
    options.before_exec = [&] {
      for (int fd : row.closed) close(fd);
    };
    PtySession session(ProgramPath(), options);
    // Started once its wake-up pipe is open, and ready for keys once the terminal is raw: keys
    // typed before that go through the line discipline's canonical mode, which turns Enter's CR
    // into an LF.
    ASSERT_TRUE(WaitUntil([&] {
      for (int fd = 3; fd < 8; ++fd) {
        if (DescriptorTarget(session.pid(), fd).starts_with("pipe:")) return true;
      }
      return false;
    }));
    ASSERT_TRUE(WaitUntil([&] { return (session.ModesNow().c_lflag & ICANON) == 0; }));
    const std::string terminal = DescriptorTarget(session.pid(), 0);
    EXPECT_TRUE(terminal.starts_with("/dev/pts/")) << terminal;
    for (int fd = 1; fd <= 2; ++fd) {
      const bool closed = std::find(row.closed.begin(), row.closed.end(), fd) != row.closed.end();
      EXPECT_EQ(DescriptorTarget(session.pid(), fd), closed ? "/dev/null" : terminal) << fd;
    }
    // Unseen, the dialogue is typed blind; the list must hold exactly the entry afterwards.
    session.Type("1");
    session.Type(GameDir() + kEnter);
    ASSERT_TRUE(WaitUntil([&] { return List() == kOtherLines + Entry(); })) << List();
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(List(), kOtherLines + Entry());
  }
}

// ===== A file-size limit =====

TEST_F(ProcessE2eTest, FileSizeLimitIsADiskFullError) {
  struct Row {
    const char* name;
    std::string list;
    Dialogue dialogue;
    rlim_t limit;  // bytes
    const char* success;
  };
  const std::string long_list = kOtherLines + std::string(3000, 'x') + "\r\n" + Entry();
  const Row rows[] = {
      // The limit lies inside the entry: the copy that holds it cannot be written whole.
      {"install", kOtherLines, InstallDialogue(GameDir()), sizeof kOtherLines - 1 + 20, kInstalled},
      {"uninstall", long_list, UninstallDialogue(GameDir()), 1000, kRemoved},
      {"configure", kOtherLines, ConfigureDialogue(), 10, kSaved},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    program_dir_.Write("BTQ.CFG", "Old BBS\r\n");
    PtySession::Options options = InProgramDir();
    options.before_exec = [&] {
      const struct rlimit limit = {row.limit, row.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
    PtySession session(ProgramPath(), options);
    ASSERT_TRUE(AnswerEach(session, row.dialogue));
    EXPECT_EQ(session.WaitForExit(), 101);
    EXPECT_TRUE(EndsWithRuntimeError(session.text(), 101)) << session.text();
    EXPECT_EQ(session.text().find(row.success), std::string::npos);
    ExpectModesAsFound(session);
    EXPECT_EQ(List(), row.list);
    EXPECT_EQ(program_dir_.Read("BTQ.CFG"), "Old BBS\r\n");
    // A copy cut short is removed before the program stops.
    EXPECT_EQ(Names(program_dir_.path()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
    EXPECT_EQ(Names(game_dir_.path()), std::set<std::string>{"3rdparty.dat"});
  }
}

// ===== Memory running out =====

#ifdef BTQCFG_FAILING_ALLOCATOR
// A command run while memory runs out, and the list before and after it.
struct OutOfMemoryRun {
  const char* name;
  std::string keys;  // typed at once, ahead of the prompts, ending with "5" at the pause
  std::string old_list;
  std::string new_list;
};

// Runs the command with memory running out at each allocation in turn, and staying out until the
// program frees some, until a run needs fewer allocations and ends normally. Every other run
// must stop with runtime error 203, give the terminal back and leave the files old or new, with
// no temporary file anywhere: a copy that exists when memory runs out is removed first.
void SweepOutOfMemory(const OutOfMemoryRun& run, const ScratchDir& program_dir,
                      const ScratchDir& game_dir) {
  const std::string kOldSettings = SampleSettings::Earlier().File();
  program_dir.Write("BTQ.EXE", "MZ");  // as the menu's Install and Configure want
  bool finished = false;
  for (int fail_from = 1; fail_from < 1000 && !finished; ++fail_from) {
    SCOPED_TRACE(std::string(run.name) + ", out of memory from allocation " +
                 std::to_string(fail_from));
    game_dir.Write("3rdparty.dat", run.old_list);
    program_dir.Write("BTQ.CFG", kOldSettings);
    PtySession::Options options = {.directory = program_dir.path().string()};
    options.environment = {std::string("LD_PRELOAD=") + BTQCFG_FAILING_ALLOCATOR,
                           "BTQCFG_FAIL_ALLOCATION=" + std::to_string(fail_from)};
    PtySession session(ProgramPath(), options);
    // Typed once the program has the terminal, so that Enter stays a CR; a program that runs
    // out before shows no menu.
    if (session.WaitFor(kMenuPrompt)) session.Type(run.keys);
    const int status = session.WaitForExit();
    ASSERT_TRUE(status == 203 || status == 0) << status << "\n" << session.text();
    finished = status == 0;
    if (!finished) {
      // Stopped before it took the terminal, its line ends go out through the terminal's own
      // output processing, which adds a CR.
      std::string text = session.text();
      for (std::size_t at; (at = text.find("\r\r\n")) != std::string::npos;) text.erase(at, 1);
      EXPECT_TRUE(EndsWithRuntimeError(text, 203)) << session.text();
    }
    ExpectModesAsFound(session);
    const std::string list = game_dir.Read("3rdparty.dat");
    EXPECT_TRUE(list == run.old_list || list == run.new_list) << list;
    if (finished) {
      EXPECT_EQ(list, run.new_list);
    }
    const std::string settings = program_dir.Read("BTQ.CFG");
    EXPECT_TRUE(settings == kOldSettings || settings == kSample) << settings;
    EXPECT_EQ(Names(program_dir.path()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
    EXPECT_EQ(Names(game_dir.path()), std::set<std::string>{"3rdparty.dat"});
  }
  EXPECT_TRUE(finished) << run.name << " never ran to its end";
}
#endif

TEST_F(ProcessE2eTest, RunningOutOfMemoryAnywhereIsError203) {
#ifndef BTQCFG_FAILING_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail on demand";
#else
  const std::string entry = Entry();
  const OutOfMemoryRun runs[] = {
      {"install", "1" + GameDir() + kEnter + "5", kOtherLines, kOtherLines + entry},
      {"uninstall", "2" + GameDir() + kEnter + "5", kOtherLines + entry, kOtherLines},
      {"configure", "3" + SampleSettings().Keys("y") + "5", kOtherLines, kOtherLines},
  };
  for (const OutOfMemoryRun& run : runs) SweepOutOfMemory(run, program_dir_, game_dir_);
#endif
}

TEST_F(ProcessE2eTest, RunningOutOfMemoryInAScriptedRunIsToldOnStandardError) {
#ifndef BTQCFG_FAILING_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail on demand";
#else
  const std::string entry = Entry();
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string old_list;
    std::string new_list;
  };
  const Row rows[] = {
      {"install", {"install", GameDir()}, kOtherLines, kOtherLines + entry},
      {"uninstall", {"uninstall", GameDir()}, kOtherLines + entry, kOtherLines},
      {"configure", SampleSettings().ConfigureCommand(), kOtherLines, kOtherLines},
  };
  const std::string kOldSettings = SampleSettings::Earlier().File();
  program_dir_.Write("BTQ.EXE", "MZ");  // the module's program, which the commands look for
  const std::regex stop("btqcfg: out of memory\nRuntime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  for (const Row& row : rows) {
    bool finished = false;
    for (int fail_from = 1; fail_from < 1000 && !finished; ++fail_from) {
      SCOPED_TRACE(std::string(row.name) + ", out of memory from allocation " +
                   std::to_string(fail_from));
      game_dir_.Write("3rdparty.dat", row.old_list);
      program_dir_.Write("BTQ.CFG", kOldSettings);
      const ProgramRun run = RunProgram(ProgramPath(), row.arguments, program_dir_.path().string(),
                                        {std::string("LD_PRELOAD=") + BTQCFG_FAILING_ALLOCATOR,
                                         "BTQCFG_FAIL_ALLOCATION=" + std::to_string(fail_from)});
      ASSERT_TRUE(run.status == 203 || run.status == 0) << run.status << "\n" << run.err;
      finished = run.status == 0;
      if (!finished) {
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(std::regex_match(run.err, stop)) << run.err;
      }
      const std::string list = List();
      EXPECT_TRUE(list == row.old_list || list == row.new_list) << list;
      const std::string settings = program_dir_.Read("BTQ.CFG");
      EXPECT_TRUE(settings == kOldSettings || settings == kSample) << settings;
      EXPECT_EQ(Names(program_dir_.path()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
    }
    EXPECT_TRUE(finished) << row.name << " never ran to its end";
  }
#endif
}

// With --json a stop for memory after the command began writes the command's object too, as it
// writes the stop line: without asking for memory. Before the command began there is none.
TEST_F(ProcessE2eTest, RunningOutOfMemoryWithJsonStillWritesTheObject) {
#ifndef BTQCFG_FAILING_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail on demand";
#else
  program_dir_.Write("BTQ.EXE", "MZ");
  const std::regex stop_object(
      "\\{\"command\":\"install\",\"changed\":false,\"outcome\":\"failed\","
      "(\"game_dir\":\"[^\"]*\",\"entry\":\\[\"[^\"]*\",\"[^\"]*\"\\],)?"
      "\"error\":\\{\"code\":203,\"path\":null,\"reason\":\"out of memory\"\\}\\}\n");
  const std::string done = "{\"command\":\"install\",\"changed\":true,\"outcome\":\"installed\"";
  bool finished = false;
  int objects = 0;
  for (int fail_from = 1; fail_from < 1000 && !finished; ++fail_from) {
    SCOPED_TRACE("out of memory from allocation " + std::to_string(fail_from));
    game_dir_.Write("3rdparty.dat", kOtherLines);
    std::filesystem::remove(game_dir_.File("3rdparty.tmp"));
    const ProgramRun run =
        RunProgram(ProgramPath(), {"install", "--json", GameDir()}, program_dir_.path().string(),
                   {std::string("LD_PRELOAD=") + BTQCFG_FAILING_ALLOCATOR,
                    "BTQCFG_FAIL_ALLOCATION=" + std::to_string(fail_from)});
    ASSERT_TRUE(run.status == 203 || run.status == 0) << run.status << "\n" << run.err;
    finished = run.status == 0;
    if (finished) {
      EXPECT_EQ(run.out.rfind(done, 0), 0u) << run.out;
    } else if (!run.out.empty()) {
      EXPECT_TRUE(std::regex_match(run.out, stop_object)) << run.out;
      ++objects;
    }
  }
  EXPECT_TRUE(finished) << "install never ran to its end";
  EXPECT_GT(objects, 0) << "no stop came after the command began";
#endif
}

TEST_F(ProcessE2eTest, RunningOutOfMemoryInAnUninstallFromAnotherFileSystem) {
#ifndef BTQCFG_FAILING_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator cannot be made to fail on demand";
#else
  ScratchMount program_mount;
  if (!program_mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const ScratchDir& program_dir = program_mount.dir();
  // The copy is brought beside the list before the rename, and must not stay there.
  const std::string entry =
      RealDir(program_dir.path()) + "BTQ.EXE * " + GameDir() + "\r\n" + kTitleLine;
  SweepOutOfMemory({"uninstall", "2" + GameDir() + kEnter + "5", kOtherLines + entry + kOtherLines,
                    std::string(kOtherLines) + kOtherLines},
                   program_dir, game_dir_);
#endif
}

// ===== A directory that can be written and entered but not listed =====

TEST_F(ProcessE2eTest, DirectoryThatCannotBeListedStillTakesTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to hand the directories to the user nobody";
  struct Row {
    const char* name;
    Dialogue dialogue;
    const char* success;
  };
  const Row rows[] = {
      {"configure in the program directory", ConfigureDialogue(), kSaved},
      {"uninstall into the game directory", UninstallDialogue(GameDir()), kRemoved},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", kOtherLines + Entry());
    for (const ScratchDir* dir : {&program_dir_, &game_dir_}) {
      ASSERT_EQ(chown(dir->path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chown(game_dir_.File("3rdparty.dat").c_str(), kNobody, kNobody), 0);
    // The directory the command syncs may be written and entered, but not listed.
    const ScratchDir& unlisted = row.success == kSaved ? program_dir_ : game_dir_;
    ASSERT_EQ(chmod(unlisted.path().c_str(), 0311), 0);
    PtySession::Options options = InProgramDir();
    options.as_unprivileged = true;
    PtySession session(ProgramPath(), options);
    ASSERT_TRUE(AnswerEach(session, row.dialogue));
    EXPECT_TRUE(session.WaitFor(std::string(row.success) + "\r\n\r\n" + kPause)) << session.text();
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    chmod(unlisted.path().c_str(), 0700);
    if (row.success == kSaved) {
      EXPECT_EQ(program_dir_.Read("BTQ.CFG"), kSample);
      EXPECT_EQ(Names(program_dir_.path()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
    } else {
      EXPECT_EQ(List(), kOtherLines);
      EXPECT_EQ(Names(program_dir_.path()), std::set<std::string>{"BTQ.EXE"});
    }
    std::filesystem::remove(program_dir_.File("BTQ.CFG"));
  }
}

// ===== A removed program directory =====

// Names in the root that a program that took the root for its directory would write.
std::set<std::string> RootNamesOfTheProgram() {
  std::set<std::string> names;
  for (const std::string& name : Names("/")) {
    if (name.starts_with("BTQ.CFG") || name.starts_with("3rdparty.")) names.insert(name);
  }
  return names;
}

TEST_F(ProcessE2eTest, RemovedProgramDirectoryStopsCommandsWithError3) {
  struct Row {
    const char* name;
    Dialogue dialogue;
    bool removed_a_pass_earlier;  // else while the menu waits for the command's key
    // Whether the command asks its questions: Install and Configure, which look for the module's
    // program there, stop before them.
    bool asks;
  };
  const Row rows[] = {
      {"install, removed at its menu", InstallDialogue(GameDir()), false, false},
      {"install, removed a pass earlier", InstallDialogue(GameDir()), true, false},
      {"uninstall", UninstallDialogue(GameDir()), false, true},
      {"configure", ConfigureDialogue(), true, false},
  };
  const std::set<std::string> root_before = RootNamesOfTheProgram();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir parent;
    const std::filesystem::path program_dir = parent.path() / "btq";
    std::filesystem::create_directory(program_dir);
    // An entry of a run from that directory, for Uninstall to find.
    const std::string list =
        kOtherLines + RealDir(program_dir) + "BTQ.EXE * " + GameDir() + "\r\n" + kTitleLine;
    game_dir_.Write("3rdparty.dat", list);
    PtySession session(ProgramPath(), {.directory = program_dir.string()});
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    ASSERT_TRUE(std::filesystem::remove(program_dir));
    Dialogue dialogue = row.dialogue;
    if (row.removed_a_pass_earlier) {
      // The menu still works without a directory to tell.
      session.Type("x");
      ASSERT_TRUE(session.WaitFor(kPause));
      session.Type("y");
    } else {
      session.Type(dialogue.front().keys);  // the command's key at the menu already shown
      dialogue.erase(dialogue.begin());
    }
    if (row.asks) {
      ASSERT_TRUE(AnswerEach(session, dialogue));
    } else if (row.removed_a_pass_earlier) {
      session.Type(dialogue.front().keys);
    }
    EXPECT_EQ(session.WaitForExit(), 3);
    EXPECT_TRUE(EndsWithRuntimeError(session.text(), 3)) << session.text();
    if (!row.asks) {
      EXPECT_EQ(session.text().find(row.dialogue[1].prompt), std::string::npos) << session.text();
    }
    ExpectModesAsFound(session);
    EXPECT_EQ(List(), list);
    EXPECT_EQ(Names(game_dir_.path()), std::set<std::string>{"3rdparty.dat"});
    EXPECT_EQ(RootNamesOfTheProgram(), root_before);
  }
}

TEST_F(ProcessE2eTest, MenuWithoutAProgramDirectoryIsTheSame) {
  ScratchDir parent;
  const std::filesystem::path program_dir = parent.path() / "btq";
  std::filesystem::create_directory(program_dir);
  PtySession session(ProgramPath(), {.directory = program_dir.string()});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  ASSERT_TRUE(std::filesystem::remove(program_dir));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  const std::size_t first_pass_end = session.output().size();
  session.Type("y");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  // The pass without a directory draws the same screen as the one with it.
  const std::string first = session.output().substr(0, first_pass_end);
  const std::string second = session.output().substr(first_pass_end);
  const std::string menu = first.substr(0, first.find(kMenuPrompt) + sizeof kMenuPrompt - 1);
  EXPECT_NE(second.find(menu), std::string::npos) << second;
}

// ===== Job control =====

// In the child before the program starts: runs the program as a job of its own in the
// terminal's foreground and stays behind as the shell that started it, ending with its status,
// as a job-control shell does. Without it the program's process group would have no shell in
// its session, and the system would discard a stop signal.
void StartAsForegroundJob() {
  const pid_t job = fork();
  if (job < 0) _exit(124);
  if (job == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    return;  // on to start the program
  }
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 || !(WIFEXITED(status) || WIFSIGNALED(status))) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The state letter of a process in /proc: 'T' when it is stopped.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

class JobControlTest : public ProcessE2eTest {
 protected:
  // Starts the program as a foreground job and waits for its menu; its process id in `job_`.
  PtySession& StartJob() {
    PtySession::Options options = InProgramDir();
    options.before_exec = StartAsForegroundJob;
    session_ = std::make_unique<PtySession>(ProgramPath(), options);
    EXPECT_TRUE(session_->WaitFor(kMenuPrompt));
    EXPECT_TRUE(WaitUntil([&] { return session_->ForegroundGroup() != session_->pid(); }));
    job_ = session_->ForegroundGroup();
    return *session_;
  }
  // Sends the job a signal that stops it and waits until it has stopped.
  bool Stop(int signal_number) {
    kill(job_, signal_number);
    return WaitUntil([&] { return ProcessState(job_) == 'T'; });
  }

  std::unique_ptr<PtySession> session_;
  pid_t job_ = -1;
};

TEST_F(JobControlTest, StopGivesTheTerminalBackAndContinueTakesIt) {
  PtySession& session = StartJob();
  ASSERT_TRUE(IsRaw(session));
  const std::size_t before_stop = session.output().size();
  ASSERT_TRUE(Stop(SIGTSTP));
  ExpectModesAsFound(session);
  // The colour the shell gets back is the terminal's own.
  ASSERT_TRUE(session.WaitForBytes(kDefaultForeground, before_stop));
  // A key typed while the program is stopped waits for it (echoed by the terminal, if it comes
  // before the program takes the terminal again).
  session.Type("x");
  kill(job_, SIGCONT);
  ASSERT_TRUE(WaitUntil([&] { return IsRaw(session); }));
  ASSERT_TRUE(session.WaitFor(kPause));
  const std::string after_stop = session.output().substr(before_stop);
  // The menu's colour is set again, and the menu is not drawn anew.
  const std::size_t given_back = after_stop.find(kDefaultForeground);
  ASSERT_NE(given_back, std::string::npos) << after_stop;
  EXPECT_NE(after_stop.find(kGreen, given_back), std::string::npos) << after_stop;
  EXPECT_EQ(after_stop.find(kMenuPrompt), std::string::npos) << after_stop;
  // A key acts at once, without Enter.
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectModesAsFound(session);
}

TEST_F(JobControlTest, KeysTypedAheadOfAStopAreKept) {
  // A list long enough that Uninstall is still copying it when the stop comes.
  const auto [old_list, new_list] = LongListAroundEntry(200000, Entry());
  // The stop may come only after the copy is done; such a run shows nothing and is tried again.
  int stopped_while_copying = 0;
  for (int attempt = 0; attempt < 10 && stopped_while_copying < 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    game_dir_.Write("3rdparty.dat", old_list);
    PtySession& session = StartJob();
    // Typed at once: the command and its answer, then a key for the pause and "5" for the next
    // menu, which wait in the terminal while the program copies.
    session.Type("2" + GameDir() + kEnter + "x5");
    ASSERT_TRUE(WaitUntil([&] { return !CopyIn(game_dir_.path()).empty(); }));
    ASSERT_TRUE(Stop(SIGTSTP));
    if (List() == old_list) ++stopped_while_copying;
    kill(job_, SIGCONT);
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_NE(session.text().find(std::string(kRemoved) + "\r\n\r\n" + kPause), std::string::npos);
    EXPECT_EQ(session.text().find(kMenuPrompt, session.text().find(kPause)) != std::string::npos,
              true);
    EXPECT_EQ(List(), new_list);
    ExpectModesAsFound(session);
  }
  if (stopped_while_copying == 0) GTEST_SKIP() << "every stop came after the copy was done";
}

TEST_F(JobControlTest, ContinueAfterAStopItCouldNotSeeTakesTheTerminalAgain) {
  PtySession& session = StartJob();
  ASSERT_TRUE(Stop(SIGSTOP));
  // The shell puts its own modes back while the job is stopped.
  session.SetModes(session.modes_at_start());
  ASSERT_FALSE(IsRaw(session));
  kill(job_, SIGCONT);
  ASSERT_TRUE(WaitUntil([&] { return IsRaw(session); }));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_F(ProcessE2eTest, StoppedAndBroughtBackByAShellTheProgramTakesKeysAtOnce) {
  constexpr char kShell[] = "/bin/bash";
  if (access(kShell, X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  PtySession::Options options = InProgramDir();
  options.environment = {"HOME=/nonexistent"};  // no start-up file of the user's
  PtySession shell(kShell, options);
  // A prompt to wait for, which its own echo does not show.
  shell.Type(std::string("PS1='sh''ell> '") + kEnter);
  ASSERT_TRUE(shell.WaitFor("shell> ")) << shell.text();
  shell.Type(ProgramPath() + kEnter);
  ASSERT_TRUE(shell.WaitFor(kMenuPrompt));
  ASSERT_TRUE(WaitUntil([&] { return shell.ForegroundGroup() != shell.pid(); }));
  // As the terminal sends it to the foreground job for the suspend key.
  kill(-shell.ForegroundGroup(), SIGTSTP);
  ASSERT_TRUE(shell.WaitFor("Stopped"));
  ASSERT_TRUE(shell.WaitFor("shell> "));
  shell.Type(std::string("fg") + kEnter);
  ASSERT_TRUE(WaitUntil([&] { return shell.ForegroundGroup() != shell.pid() && IsRaw(shell); }));
  // Without Enter: the program has its own modes again.
  shell.Type("5");
  ASSERT_TRUE(shell.WaitFor("shell> "));
  shell.Type(std::string("echo status=$?; exit") + kEnter);
  EXPECT_TRUE(shell.WaitFor("status=0")) << shell.text();
  shell.WaitForExit();
}

TEST_F(ProcessE2eTest, StopWithoutAShellToContinueGoesOn) {
  // Started as the leader of its own session, the program's process group has no shell: the
  // system discards the stop, and the program must carry on in its own modes.
  PtySession session(ProgramPath(), InProgramDir());
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  const std::size_t before_stop = session.output().size();
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitForBytes(kDefaultForeground, before_stop));
  ASSERT_TRUE(WaitUntil([&] { return IsRaw(session); }));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectModesAsFound(session);
}

}  // namespace
}  // namespace btq::testing
