// The real program among other users of one machine: a member of the game's group who plants
// files or links beside the list, a member who runs Install on a list that is somebody else's,
// and root in directories that others may write. The users are given by number through setpriv
// (no accounts are added to the machine), in real sticky and group-writable directories; another
// user's open file is a shell of that user that keeps the descriptor. Acting as other users needs
// root, which the tests run as.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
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
#include "support/bind_mount.h"
#include "support/file_locks.h"
#include "support/program_run.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/traced_run.h"

namespace btq::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kListName[] = "3rdparty.dat";
constexpr char kOthers[] = "SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n";
const std::string kOldSettings = SampleSettings::Earlier().File();
const std::string kSample = SampleSettings().File();
const std::string kSampleKeys = "3" + SampleSettings().Keys("y", "\n") + "5";

// A user of the machine by number, with the groups it is in besides its own.
struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};
constexpr gid_t kBbs = 4300;    // the game's group
constexpr gid_t kStaff = 4302;  // the primary group of the member who runs Install
// The owner of the list, in the game's group.
const User kOwner = {4201, kBbs, {}};
// Another member of the game's group, whose own group is another.
const User kMember = {4202, kStaff, {kBbs}};

// setpriv's words that make the rest of the command line run as `user`.
std::vector<std::string> AsUser(const User& user) {
  std::vector<std::string> words = {FindOnPath("setpriv"), "--reuid=" + std::to_string(user.uid),
                                    "--regid=" + std::to_string(user.gid)};
  if (user.groups.empty()) {
    words.push_back("--clear-groups");
  } else {
    std::string groups;
    for (gid_t group : user.groups) groups += (groups.empty() ? "" : ",") + std::to_string(group);
    words.push_back("--groups=" + groups);
  }
  words.push_back("--");
  return words;
}

// The program run from a script as `user`, with `arguments`, in `directory`.
ProgramRun RunAs(const User& user, const std::vector<std::string>& arguments,
                 const std::string& directory) {
  std::vector<std::string> words = AsUser(user);
  words.push_back(ProgramPath());
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::string setpriv = words.front();
  words.erase(words.begin());
  return RunProgram(setpriv, words, directory);
}

// A shell of another user, in a directory, that runs one command at a time and keeps what it
// opens (`exec 3<>NAME`) for as long as it lives, as a user who holds a file open would.
class UserShell {
 public:
  UserShell(const User& user, const std::string& directory) {
    std::vector<std::string> words = AsUser(user);
    words.push_back(FindOnPath("bash"));
    words.push_back("-c");
    words.push_back("while IFS= read -r command; do eval \"$command\"; echo \"$?\"; done");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
          dup2(null, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0) {
        _exit(127);
      }
      close(in[1]);
      close(out[0]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~UserShell() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  UserShell(const UserShell&) = delete;
  UserShell& operator=(const UserShell&) = delete;

  // Runs `command` in the shell; its exit status, or -1 when the shell is gone.
  int Do(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return -1;
    std::string answer;
    char c = 0;
    while (read(from_, &c, 1) == 1 && c != '\n') answer += c;
    if (c != '\n' || answer.empty()) return -1;
    return std::atoi(answer.c_str());
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// Sets the owner, group and permission bits of a file or directory.
void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The names in a directory.
std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class OtherUsersE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as other users by number needs root";
    if (!Shell("command -v setpriv")) GTEST_SKIP() << "setpriv is not installed (util-linux)";
    if (!Shell("command -v bash")) GTEST_SKIP() << "bash is not installed";
    module_dir_.Write("BTQ.EXE", "");
    Own(module_dir_.path().string(), 0, 0, 0755);
  }

  std::string GameDir() const { return RealDir(game_dir_.path()); }
  std::string ModuleDir() const { return RealDir(module_dir_.path()); }
  std::string List() const { return game_dir_.File(kListName); }
  std::string Entry() const {
    return ModuleDir() + "BTQ.EXE * " + GameDir() + "\r\n`0Beyond The Quarry\r\n";
  }
  bool SkipWithoutStrace() {
    if (!StraceAvailable()) {
      ADD_FAILURE() << "strace is not installed";
      return true;
    }
    return false;
  }

  // Root's Install from the menu, its keys through a pipe, held as strace's `hold` says.
  std::unique_ptr<TracedRun> StartAsRoot(const std::string& keys,
                                         const std::vector<std::string>& hold) {
    std::vector<std::string> options = {"-o", "/dev/null"};
    options.insert(options.end(), hold.begin(), hold.end());
    return std::make_unique<TracedRun>(ProgramPath(), options, module_dir_.path().string(), keys,
                                       logs_.File("shown"));
  }
  std::string Shown() const { return logs_.Read("shown"); }

  ScratchDir module_dir_;
  ScratchDir game_dir_;
  ScratchDir logs_;
};

TEST_F(OtherUsersE2eTest, ACopyAnotherMemberPlantedAndHoldsOpenNeverBecomesTheList) {
  // A root:bbs 1775 game directory: another member of the group may make files in it, but may
  // neither remove nor write root's 0644 list. That member makes "3rdparty.tmp" for everyone to
  // write and keeps it open. Root's Install must not take that file for its copy: through the
  // descriptor kept, the member could rewrite the game's list afterwards.
  Own(game_dir_.path().string(), 0, kBbs, 01775);
  game_dir_.Write(kListName, kOthers);
  Own(List(), 0, 0, 0644);
  UserShell member(kMember, game_dir_.path().string());
  ASSERT_EQ(member.Do("umask 0 && printf 'MINE\\r\\n' >3rdparty.tmp && exec 3<>3rdparty.tmp"), 0);

  const Outcome outcome =
      RunCommand('1', kInstallPrompt, GameDir(), {.directory = module_dir_.path().string()});
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  EXPECT_NE(outcome.text.find(kInstalled), std::string::npos) << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry());

  member.Do("printf 'EVIL.EXE * /tmp/\\r\\n' >&3");
  EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry()) << "the member rewrote the list";
  const struct stat list = StatusOf(List());
  EXPECT_EQ(list.st_uid, 0u);
  EXPECT_EQ(list.st_mode & 07777, 0644u);
  // The member's file is the member's, as it was: never emptied, used or removed.
  ASSERT_TRUE(game_dir_.Exists("3rdparty.tmp"));
  EXPECT_EQ(StatusOf(game_dir_.File("3rdparty.tmp")).st_uid, kMember.uid);
  EXPECT_EQ(game_dir_.Read("3rdparty.tmp"), "EVIL.EXE * /tmp/\r\n");
  EXPECT_EQ(Names(game_dir_.path().string()), (std::set<std::string>{kListName, "3rdparty.tmp"}));
}

TEST_F(OtherUsersE2eTest, AFileTheMemberRenamesOntoThePlantedCopyDuringTheLockIsNeverTheList) {
  // As above, and while root's run is held at each of its locks the member renames another file
  // of its own, also held open, onto the name "3rdparty.tmp". Neither of the member's files may
  // become the list.
  if (SkipWithoutStrace()) return;
  Own(game_dir_.path().string(), 0, kBbs, 01775);
  for (const auto moment : {100ms, 600ms, 1100ms}) {
    SCOPED_TRACE("renamed " + std::to_string(moment.count()) + " ms into the hold");
    for (const std::string& name : Names(game_dir_.path().string())) {
      std::filesystem::remove(game_dir_.File(name));
    }
    game_dir_.Write(kListName, kOthers);
    Own(List(), 0, 0, 0644);
    UserShell member(kMember, game_dir_.path().string());
    ASSERT_EQ(member.Do("umask 0 && : >3rdparty.tmp && exec 3<>3rdparty.tmp && : >mine && "
                        "exec 4<>mine"),
              0);
    auto run = StartAsRoot("1" + GameDir() + "\n5",
                           {"-e", "trace=flock", "-e", "inject=flock:delay_enter=1500000"});
    ASSERT_TRUE(WaitUntil([&] { return Locked(List()); })) << "the run never locked the list";
    std::this_thread::sleep_for(moment);
    member.Do("mv -f mine 3rdparty.tmp");
    const int status = run->Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << Shown();
    EXPECT_NE(Shown().find(kInstalled), std::string::npos) << Shown();
    EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry());
    member.Do("printf 'EVIL.EXE * /tmp/\\r\\n' >&3; printf 'EVIL.EXE * /tmp/\\r\\n' >&4");
    EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry()) << "the member rewrote the list";
    EXPECT_EQ(StatusOf(List()).st_uid, 0u);
  }
}

TEST_F(OtherUsersE2eTest, ConfiguresCopyIsForRootAloneFromItsMakingWhateverTheUmask) {
  // Root runs Configure with umask 000 over a root-only BTQ.CFG; the member, who may enter and
  // list the module directory, tries to open each new file there for writing while root's run is
  // held at each change of an owner. A write handle taken on the copy would rewrite BTQ.CFG later.
  if (SkipWithoutStrace()) return;
  module_dir_.Write("BTQ.CFG", kOldSettings);
  Own(module_dir_.File("BTQ.CFG"), 0, 0, 0600);
  UserShell member(kMember, module_dir_.path().string());
  const mode_t umask_before = umask(0);
  auto run = StartAsRoot(kSampleKeys, {"-e", "trace=fchown,?fchown32", "-e",
                                       "inject=fchown,?fchown32:delay_enter=1500000"});
  umask(umask_before);
  std::string copy;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& name : Names(module_dir_.path().string())) {
      if (name != "BTQ.CFG" && name != "BTQ.EXE") copy = name;
    }
    return !copy.empty();
  })) << "the run never made its copy";
  // Whether the open works or not: a refusal is what is wanted.
  member.Do("exec 3<>'" + copy + "'");
  const int status = run->Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << Shown();
  EXPECT_EQ(module_dir_.Read("BTQ.CFG"), kSample);
  member.Do("printf 'EVIL\\r\\n' >&3");
  EXPECT_EQ(module_dir_.Read("BTQ.CFG"), kSample) << "the member rewrote the settings file";
  const struct stat settings = StatusOf(module_dir_.File("BTQ.CFG"));
  EXPECT_EQ(settings.st_uid, 0u);
  EXPECT_EQ(settings.st_mode & 07777, 0600u);
}

// A list or settings file of the owner, in the game's group, with these permission bits, and
// whether the member may replace it: only when the group may do all that the owner may. A member
// who may not even write it is refused as for a read-only file; one who may write it but not
// take it over is told whose it is.
struct OwnerRow {
  const char* name;
  mode_t mode;
  bool member_may_replace;
  bool says_whose;
};
constexpr OwnerRow kOwnerRows[] = {
    {"the group may do what the owner may", 0660, true, false},
    {"the group and others may read", 0664, true, false},
    {"the group may do more than the owner", 0670, true, false},
    {"the group may write, the owner may run it too", 0760, false, true},
    {"the group may only read", 0640, false, false},
    {"the group may read, others too", 0644, false, false},
};

TEST_F(OtherUsersE2eTest, AMemberWhoIsNotTheListsOwnerKeepsItsGroupAndBitsOrIsRefused) {
  // owner:bbs lists in a root:bbs 0775 game directory; the member, whose own group is another,
  // runs Install. The new list may belong to the member only if it keeps the game's group and
  // bits and the member could already do through the group all the owner could; otherwise the
  // run stops with 5 before it writes anything, and says whose the list is.
  Own(game_dir_.path().string(), 0, kBbs, 0775);
  for (const OwnerRow& row : kOwnerRows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(game_dir_.path().string())) {
      std::filesystem::remove(game_dir_.File(name));
    }
    game_dir_.Write(kListName, kOthers);
    Own(List(), kOwner.uid, kBbs, row.mode);
    const ProgramRun run = RunAs(kMember, {"-C", ModuleDir(), "install", GameDir()}, ModuleDir());
    const struct stat list = StatusOf(List());
    if (row.member_may_replace) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, std::string(kInstalled) + "\n");
      EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry());
      EXPECT_EQ(list.st_uid, kMember.uid);
    } else {
      EXPECT_EQ(run.status, 5) << run.out;
      EXPECT_NE(run.err.find(List()), std::string::npos) << run.err;
      if (row.says_whose) {
        EXPECT_NE(run.err.find(std::to_string(kOwner.uid)), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("root"), std::string::npos) << run.err;
      }
      EXPECT_EQ(game_dir_.Read(kListName), kOthers);
      EXPECT_EQ(list.st_uid, kOwner.uid);
    }
    EXPECT_EQ(list.st_gid, kBbs);
    EXPECT_EQ(list.st_mode & 07777, row.mode);
    EXPECT_EQ(Names(game_dir_.path().string()), std::set<std::string>{kListName});
  }
}

TEST_F(OtherUsersE2eTest, AMemberWhoIsNotTheSettingsOwnerKeepsItsGroupAndBitsOrIsRefused) {
  // The same for BTQ.CFG in a root:bbs 0775 module directory, with Configure from a script.
  Own(module_dir_.path().string(), 0, kBbs, 0775);
  const std::string settings_file = module_dir_.File("BTQ.CFG");
  const std::string saved = SampleSettings::Earlier().With(&SettingsRecord::MaxTurns, "30").File();
  for (const OwnerRow& row : kOwnerRows) {
    SCOPED_TRACE(row.name);
    module_dir_.Write("BTQ.CFG", kOldSettings);
    Own(settings_file, kOwner.uid, kBbs, row.mode);
    const ProgramRun run = RunAs(kMember, {"configure", "--max-turns", "30"}, ModuleDir());
    const struct stat settings = StatusOf(settings_file);
    if (row.member_may_replace) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(module_dir_.Read("BTQ.CFG"), saved);
      EXPECT_EQ(settings.st_uid, kMember.uid);
    } else {
      EXPECT_EQ(run.status, 5) << run.out;
      EXPECT_NE(run.err.find(settings_file), std::string::npos) << run.err;
      if (row.says_whose) {
        EXPECT_NE(run.err.find(std::to_string(kOwner.uid)), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("root"), std::string::npos) << run.err;
      }
      EXPECT_EQ(module_dir_.Read("BTQ.CFG"), kOldSettings);
      EXPECT_EQ(settings.st_uid, kOwner.uid);
    }
    EXPECT_EQ(settings.st_gid, kBbs);
    EXPECT_EQ(settings.st_mode & 07777, row.mode);
    EXPECT_EQ(Names(module_dir_.path().string()), (std::set<std::string>{"BTQ.CFG", "BTQ.EXE"}));
  }
}

TEST_F(OtherUsersE2eTest, RootRefusesDirectoriesOthersMayWriteWithoutTheStickyBit) {
  // Whoever may write a directory without the sticky bit may swap the list or a link in it for
  // another, and root's run would then replace whatever it leads to. So root stops with 5, with
  // the reason, before it writes anything; a sticky directory, or one only root may write, is
  // fine.
  ScratchDir shared;
  const std::string shared_list = shared.File("shared.dat");
  struct Row {
    const char* name;
    std::function<void()> lay_out;
    bool refused;
    const char* reason;  // words the reason holds
  };
  const bool have_setfacl = Shell("command -v setfacl");
  const std::string game = game_dir_.path().string();
  const std::string module = module_dir_.path().string();
  const std::vector<Row> rows = {
      {"a game directory only root may write", [&] { Own(game, 0, 0, 0755); }, false, ""},
      {"a sticky game directory anyone may write", [&] { Own(game, 0, 0, 01777); }, false, ""},
      {"a game directory its group may write", [&] { Own(game, 0, kBbs, 0775); }, true,
       "other than root"},
      {"a game directory anyone may write", [&] { Own(game, 0, 0, 0777); }, true,
       "other than root"},
      {"a game directory another user may write by its access list",
       [&] {
         Own(game, 0, 0, 0755);
         if (have_setfacl) {
           ASSERT_TRUE(Shell("setfacl -m u:4202:rwx " + game));
         }
       },
       have_setfacl, "other than root"},
      {"a module directory anyone may write",
       [&] {
         Own(game, 0, 0, 0755);
         Own(module, 0, 0, 0777);
       },
       true, "other than root"},
      {"a list linked into a directory anyone may write",
       [&] {
         Own(game, 0, 0, 0755);
         Own(shared.path().string(), 0, 0, 0777);
         shared.Write("shared.dat", kOthers);
         std::filesystem::remove(List());
         std::filesystem::create_symlink(shared_list, List());
       },
       true, "other than root"},
      {"a list linked into a sticky directory anyone may write",
       [&] {
         Own(game, 0, 0, 0755);
         Own(shared.path().string(), 0, 0, 01777);
         shared.Write("shared.dat", kOthers);
         std::filesystem::remove(List());
         std::filesystem::create_symlink(shared_list, List());
       },
       false, ""},
      {"another user's link in a sticky directory anyone may write",
       [&] {
         Own(game, 0, 0, 01777);
         Own(shared.path().string(), 0, 0, 0755);
         shared.Write("shared.dat", kOthers);
         std::filesystem::remove(List());
         std::filesystem::create_symlink(shared_list, List());
         ASSERT_EQ(lchown(List().c_str(), kMember.uid, kMember.gid), 0);
       },
       true, "symbolic link"},
      {"root's own link in a sticky directory anyone may write",
       [&] {
         Own(game, 0, 0, 01777);
         Own(shared.path().string(), 0, 0, 0755);
         shared.Write("shared.dat", kOthers);
         std::filesystem::remove(List());
         std::filesystem::create_symlink(shared_list, List());
       },
       false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Shell("setfacl -b " + game);
    Own(module, 0, 0, 0755);
    for (const std::string& name : Names(game)) std::filesystem::remove(game_dir_.File(name));
    for (const std::string& name : Names(shared.path().string())) {
      std::filesystem::remove(shared.File(name));
    }
    game_dir_.Write(kListName, kOthers);
    row.lay_out();
    const std::string before = ScratchDir::ReadFile(List());
    const ProgramRun run =
        RunProgram(ProgramPath(), {"-C", ModuleDir(), "install", GameDir()}, ModuleDir());
    if (row.refused) {
      EXPECT_EQ(run.status, 5) << run.out;
      EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
      EXPECT_EQ(ScratchDir::ReadFile(List()), before);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ScratchDir::ReadFile(List()), before + Entry());
    }
    EXPECT_EQ(Names(game).size(), 1u);
    EXPECT_EQ(Names(module), std::set<std::string>{"BTQ.EXE"});
  }
}

TEST_F(OtherUsersE2eTest, RootsConfigureFollowsNoLinkAnotherUserPlantedInAStickyDirectory) {
  // A module directory anyone may write, with the sticky bit; the member plants BTQ.CFG as a link
  // to a root-only file elsewhere. Root's Configure must not replace that file.
  Own(module_dir_.path().string(), 0, 0, 01777);
  ScratchDir secret;
  secret.Write("shadow", "root only\n");
  Own(secret.File("shadow"), 0, 0, 0600);
  UserShell member(kMember, module_dir_.path().string());
  ASSERT_EQ(member.Do("ln -s '" + secret.File("shadow") + "' BTQ.CFG"), 0);
  const ProgramRun run =
      RunProgram(ProgramPath(), SampleSettings().ConfigureCommand(), ModuleDir());
  EXPECT_EQ(run.status, 5) << run.out;
  EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
  EXPECT_EQ(secret.Read("shadow"), "root only\n");
  EXPECT_TRUE(std::filesystem::is_symlink(module_dir_.File("BTQ.CFG")));
  EXPECT_EQ(Names(secret.path().string()), std::set<std::string>{"shadow"});

  // A module directory anyone may write, without the sticky bit, is refused for root as such.
  std::filesystem::remove(module_dir_.File("BTQ.CFG"));
  module_dir_.Write("BTQ.CFG", kOldSettings);
  Own(module_dir_.path().string(), 0, 0, 0777);
  const ProgramRun open_dir =
      RunProgram(ProgramPath(), {"configure", "--max-turns", "30"}, ModuleDir());
  EXPECT_EQ(open_dir.status, 5) << open_dir.out;
  EXPECT_NE(open_dir.err.find("other than root"), std::string::npos) << open_dir.err;
  EXPECT_EQ(module_dir_.Read("BTQ.CFG"), kOldSettings);
}

TEST_F(OtherUsersE2eTest, RootFollowsNoDirectoryLinkAnotherUserPlantedOnTheWay) {
  // The system follows a link in the middle of a name without asking, so another user's link to
  // a directory, planted in a sticky directory anyone may write, would have root change a file in
  // a directory only root may enter. Every link on the way is held to the rules of a link at the
  // end. The refusal checked is the program's own reason, given before anything is opened, so a
  // kernel that refused the link itself (fs.protected_symlinks) could not make a faulty program
  // pass; the setting is left as the machine has it.
  ScratchDir top;
  const std::string vorn = top.File("vorn");
  const std::string pub = top.File("pub");
  const std::string secret = top.File("secret");
  const std::string home = top.File("home");
  const std::string secret_list = secret + "/" + kListName;
  const auto plant = [](const std::string& target, const std::string& link, uid_t uid) {
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), uid, uid == 0 ? 0 : kMember.gid), 0) << link;
  };
  const std::vector<std::string> install_vorn = {"-C", ModuleDir(), "install", vorn};
  const std::string others_link = "a symbolic link of another user in a sticky directory";
  struct Row {
    const char* name;
    std::function<void()> lay_out;
    std::vector<std::string> arguments;
    const char* reason;  // words the reason holds; none where the run may go on
  };
  const std::vector<Row> rows = {
      {"the list linked through another user's directory link",
       [&] {
         plant("../pub/d/3rdparty.dat", vorn + "/3rdparty.dat", 0);
         plant(secret, pub + "/d", kMember.uid);
       },
       install_vorn, others_link.c_str()},
      {"the game directory given through another user's directory link",
       [&] { plant(secret, pub + "/d", kMember.uid); },
       {"-C", ModuleDir(), "install", pub + "/d"},
       others_link.c_str()},
      {"another user's link met on the way of root's own link",
       [&] {
         plant("../pub/e/3rdparty.dat", vorn + "/3rdparty.dat", 0);
         plant("d", pub + "/e", 0);
         plant("../secret", pub + "/d", kMember.uid);
       },
       install_vorn, others_link.c_str()},
      {"a directory link in a directory another user owns and may write",
       [&] {
         plant("../home/d/3rdparty.dat", vorn + "/3rdparty.dat", 0);
         plant(secret, home + "/d", 0);
       },
       install_vorn, "other than root"},
      {"the module directory given through another user's directory link",
       [&] { plant(secret, pub + "/m", kMember.uid); },
       {"-C", pub + "/m", "configure", "--max-turns", "30"},
       others_link.c_str()},
      {"root's own directory link in the sticky directory",
       [&] {
         plant("../pub/d/3rdparty.dat", vorn + "/3rdparty.dat", 0);
         plant(secret, pub + "/d", 0);
       },
       install_vorn, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names(top.path().string())) {
      std::filesystem::remove_all(top.File(name));
    }
    for (const std::string& dir : {vorn, pub, secret, home}) std::filesystem::create_directory(dir);
    Own(vorn, 0, 0, 0755);
    Own(pub, 0, 0, 01777);
    Own(secret, 0, 0, 0700);
    Own(home, kMember.uid, kMember.gid, 0755);
    top.Write("secret/3rdparty.dat", kOthers);
    row.lay_out();
    const ProgramRun run = RunProgram(ProgramPath(), row.arguments, ModuleDir());
    if (row.reason != nullptr) {
      EXPECT_EQ(run.status, 5) << run.out;
      EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
      EXPECT_EQ(ScratchDir::ReadFile(secret_list), kOthers);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ScratchDir::ReadFile(secret_list),
                kOthers + ModuleDir() + "BTQ.EXE * " + vorn + "/\r\n`0Beyond The Quarry\r\n");
    }
    EXPECT_EQ(Names(secret), std::set<std::string>{kListName});
    EXPECT_EQ(Names(module_dir_.path().string()), std::set<std::string>{"BTQ.EXE"});
  }
}

TEST_F(OtherUsersE2eTest, TheMenuShowsWhyRootIsRefused) {
  // The menu's runtime-error line alone would not tell the sysop what to change.
  Own(game_dir_.path().string(), 0, kBbs, 0775);
  game_dir_.Write(kListName, kOthers);
  const Outcome outcome =
      RunCommand('1', kInstallPrompt, GameDir(), {.directory = module_dir_.path().string()});
  EXPECT_EQ(outcome.status, 5);
  EXPECT_TRUE(EndsWithRuntimeError(outcome.text, 5)) << outcome.text;
  const std::size_t reason = outcome.text.find("other than root");
  EXPECT_NE(reason, std::string::npos) << outcome.text;
  EXPECT_LT(reason, outcome.text.rfind("Runtime error 005")) << outcome.text;
  EXPECT_EQ(game_dir_.Read(kListName), kOthers);
}

TEST_F(OtherUsersE2eTest, ACopyLeftByAKilledRootRunBlocksNoLaterRunAndRootTidiesItUp) {
  // Root's Install is killed right before it gives its copy the list's owner: the copy is root's
  // and for root alone. The list's owner must still be able to install, and a later root run
  // removes what the killed one left.
  if (SkipWithoutStrace()) return;
  Own(game_dir_.path().string(), 0, kBbs, 01775);
  game_dir_.Write(kListName, kOthers);
  Own(List(), kOwner.uid, kBbs, 0664);
  const int killed =
      StartAsRoot("1" + GameDir() + "\n5", {"-e", "trace=fchown,?fchown32", "-e",
                                            "inject=fchown,?fchown32:signal=SIGKILL:when=1"})
          ->Wait();
  ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
  ASSERT_EQ(Names(game_dir_.path().string()).size(), 2u) << "the killed run left no copy";
  EXPECT_EQ(game_dir_.Read(kListName), kOthers);

  const ProgramRun owners = RunAs(kOwner, {"-C", ModuleDir(), "install", GameDir()}, ModuleDir());
  EXPECT_EQ(owners.status, 0) << owners.err;
  EXPECT_EQ(owners.out, std::string(kInstalled) + "\n");
  EXPECT_EQ(game_dir_.Read(kListName), kOthers + Entry());
  EXPECT_EQ(StatusOf(List()).st_uid, kOwner.uid);

  const ProgramRun roots =
      RunProgram(ProgramPath(), {"-C", ModuleDir(), "uninstall", GameDir()}, ModuleDir());
  EXPECT_EQ(roots.status, 0) << roots.err;
  EXPECT_EQ(game_dir_.Read(kListName), kOthers);
  EXPECT_EQ(Names(game_dir_.path().string()), std::set<std::string>{kListName});
}

// The CRC-32 of zip and PNG, which a marker holds of its copy.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
  }
  return ~crc;
}

// A list on a host bind-mounted onto the game directory's list, as a container is given it.
class MountedListE2eTest : public OtherUsersE2eTest {
 protected:
  void SetUp() override {
    OtherUsersE2eTest::SetUp();
    if (IsSkipped()) return;
    game_dir_.Write(kListName, "");
    host_.Write(kListName, "");
    bound_ = std::make_unique<BindMountedFile>(host_.File(kListName), List());
    if (!bound_->Mounted()) GTEST_SKIP() << "a bind mount needs root (or CAP_SYS_ADMIN)";
  }
  void TearDown() override { bound_.reset(); }

  std::string Host() const { return host_.File(kListName); }
  // Lays the host's list out afresh, the same file, so that the mount stays.
  void LayOut(const std::string& list, uid_t uid, gid_t gid, mode_t mode) {
    for (const std::string& name : Names(game_dir_.path().string())) {
      if (name != kListName) std::filesystem::remove(game_dir_.File(name));
    }
    std::ofstream(Host(), std::ios::binary | std::ios::trunc) << list;
    Own(Host(), uid, gid, mode);
  }

  ScratchDir host_;
  std::unique_ptr<BindMountedFile> bound_;
};

TEST_F(MountedListE2eTest, AMemberWhoMayWriteTheListButDoesNotOwnItIsRefused) {
  // owner:bbs 0660 on the host: the member may write it through the group, and a list that is
  // not a mount point would be given to the member. Written where it lies, a replace cut short
  // is finished only from a copy of the owner's or root's, so the member stops with 5, saying
  // why, before anything is written; the owner may.
  Own(game_dir_.path().string(), 0, kBbs, 0775);
  struct Row {
    const char* command;
    std::string before;
    std::string after;
  };
  for (const Row& row :
       {Row{"install", kOthers, kOthers + Entry()}, Row{"uninstall", kOthers + Entry(), kOthers}}) {
    SCOPED_TRACE(row.command);
    LayOut(row.before, kOwner.uid, kBbs, 0660);
    const ProgramRun member =
        RunAs(kMember, {"-C", ModuleDir(), row.command, GameDir()}, ModuleDir());
    EXPECT_EQ(member.status, 5) << member.out;
    EXPECT_EQ(member.out, "");
    EXPECT_NE(member.err.find(List()), std::string::npos) << member.err;
    EXPECT_NE(member.err.find("mounted on its name, so written where it lies, which only its owner "
                              "or root may do"),
              std::string::npos)
        << member.err;
    EXPECT_EQ(ScratchDir::ReadFile(Host()), row.before);
    const struct stat list = StatusOf(Host());
    EXPECT_EQ(list.st_uid, kOwner.uid);
    EXPECT_EQ(list.st_gid, kBbs);
    EXPECT_EQ(list.st_mode & 07777, 0660u);
    EXPECT_EQ(Names(game_dir_.path().string()), std::set<std::string>{kListName});
    EXPECT_EQ(Names(host_.path().string()), std::set<std::string>{kListName});

    const ProgramRun owner =
        RunAs(kOwner, {"-C", ModuleDir(), row.command, GameDir()}, ModuleDir());
    EXPECT_EQ(owner.status, 0) << owner.err;
    EXPECT_EQ(ScratchDir::ReadFile(Host()), row.after);
    EXPECT_EQ(StatusOf(Host()).st_uid, kOwner.uid);
    EXPECT_EQ(StatusOf(Host()).st_mode & 07777, 0660u);
    EXPECT_EQ(Names(game_dir_.path().string()), std::set<std::string>{kListName});
  }
}

TEST_F(MountedListE2eTest, AMarkerAndCopyAnotherMemberPlantedAreNeverWrittenOverTheList) {
  // In a root:bbs 1775 game directory the member plants a marker that names the list, with the
  // length and checksum of a copy of the member's beside it: written over the list, it would be
  // the member's list. Neither is used, nor removed; the run makes its own change. The same
  // files made by the list's owner (a replace cut short) are finished from, which shows the
  // marker well made. A copy that went before its marker was removed may be planted at its name
  // too: root's marker is then a leftover, and goes.
  Own(game_dir_.path().string(), 0, kBbs, 01775);
  const std::string planted = "EVIL.EXE * /tmp/\r\n`0Evil\r\n";
  struct Row {
    const char* name;
    const User* runner;  // nullptr: root
    uid_t list_owner;
    uid_t marker_owner;
    uid_t copy_owner;
    bool finished_from;  // the planted copy becomes the list
  };
  const Row rows[] = {
      {"root's run, both the member's", nullptr, 0, kMember.uid, kMember.uid, false},
      {"root's run, the marker root's, the copy the member's", nullptr, 0, 0, kMember.uid, false},
      {"the owner's run, both the member's", &kOwner, kOwner.uid, kMember.uid, kMember.uid, false},
      {"root's run, both root's", nullptr, 0, 0, 0, true},
      {"the owner's run, both the owner's", &kOwner, kOwner.uid, kOwner.uid, kOwner.uid, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LayOut(kOthers, row.list_owner, kBbs, 0644);
    struct stat list {};
    ASSERT_EQ(stat(List().c_str(), &list), 0);
    game_dir_.Write("BTQ5A5A5.TMP", planted);
    Own(game_dir_.File("BTQ5A5A5.TMP"), row.copy_owner, kBbs, 0600);
    char marker[96];
    std::snprintf(marker, sizeof marker, "%llu %llu %zu %08X\n",
                  static_cast<unsigned long long>(list.st_dev),
                  static_cast<unsigned long long>(list.st_ino), planted.size(), Crc32(planted));
    game_dir_.Write("BTQ5A5A5.MRK", marker);
    Own(game_dir_.File("BTQ5A5A5.MRK"), row.marker_owner, kBbs, 0600);

    const std::vector<std::string> arguments = {"-C", ModuleDir(), "install", GameDir()};
    const ProgramRun run = row.runner != nullptr
                               ? RunAs(*row.runner, arguments, ModuleDir())
                               : RunProgram(ProgramPath(), arguments, ModuleDir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, OutLine(kInstalled));
    EXPECT_EQ(ScratchDir::ReadFile(Host()), (row.finished_from ? planted : kOthers) + Entry());
    EXPECT_EQ(StatusOf(Host()).st_uid, row.list_owner);
    EXPECT_EQ(StatusOf(Host()).st_mode & 07777, 0644u);
    // The member's marker stays, and keeps its copy; any other is gone, and with it the copy,
    // which root may remove as a leftover whoever made it.
    std::set<std::string> left = {kListName};
    if (row.marker_owner == kMember.uid) {
      left.insert({"BTQ5A5A5.TMP", "BTQ5A5A5.MRK"});
      EXPECT_EQ(game_dir_.Read("BTQ5A5A5.TMP"), planted);
      EXPECT_EQ(StatusOf(game_dir_.File("BTQ5A5A5.TMP")).st_uid, row.copy_owner);
      EXPECT_EQ(game_dir_.Read("BTQ5A5A5.MRK"), marker);
    }
    EXPECT_EQ(Names(game_dir_.path().string()), left);
    EXPECT_EQ(Names(host_.path().string()), std::set<std::string>{kListName});
  }
}

}  // namespace
}  // namespace btq::testing
