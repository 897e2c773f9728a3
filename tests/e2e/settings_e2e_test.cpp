/*
 * Runs the program on a pseudo-terminal, answers its Configure questions and checks the text it
 * shows, its exit status and what it leaves on disk. A test lays out a directory with BTQ.EXE and
 * perhaps an earlier BTQ.CFG, starts a session there and types the answers as their prompts show,
 * or ahead of them. A run that gets past the save question ends through the menu's "5" with status
 * 0; a refused one ends by itself, with the runtime error's number as its status. Files are read
 * only after WaitForExit, when the program can no longer change them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"

namespace btq::testing {
namespace {

// Serves both as text to wait for and as the place where the sample's answers are split, so it has
// to match the program's prompt to the last blank.
constexpr char kTurnsPrompt[] = "Max turns in game? -> ";
// What follows the save question, up to the menu's pause.
constexpr char kSaved[] = "\r\n\r\nConfiguration file saved.\r\n\r\n<hit a key>";
constexpr char kNotSaved[] = "\r\n\r\nFile NOT saved.\r\n\r\n<hit a key>";
// What BTQ.CFG holds before a run that must keep or replace it. The checks can tell the two
// outcomes apart only while this differs from kSample.
const std::string kEarlier = SampleSettings::Earlier().File();
constexpr uid_t kNobody = 65534;
const std::string kSample = SampleSettings().File();

// Picks Configure at the menu and gives the answers, each when its prompt shows. False when a
// prompt did not show.
bool Configure(PtySession& session, const SampleSettings& answers = {},
               std::string_view save_key = "y") {
  // The menu choice is an answer like the others, so "3" waits for the menu's prompt. That lets a
  // test call this again after a pause has led back to the menu.
  Dialogue dialogue = {{kMenuPrompt, "3"}};
  for (const Answer& answer : answers.Answers(save_key)) dialogue.push_back(answer);
  return AnswerEach(session, dialogue);
}

// The answers before the turns' prompt, and the prompt after it.
Dialogue AnswersBeforeTheTurns() { return AnswersBefore(SampleSettings().Answers(), kTurnsPrompt); }
std::string PromptAfterTheTurns() {
  // Needs at least one answer after the turns' prompt, since front() of an empty list is
  // undefined.
  return AnswersAfter(SampleSettings().Answers(), kTurnsPrompt).front().prompt;
}
// The keys of the answers after the turns' prompt, with `save_key` at the end.
std::string KeysAfterTheTurns(std::string_view save_key) {
  // Meant for typing in one piece, without a wait at each prompt; the last key is the one that
  // decides about the save.
  return KeysOf(AnswersAfter(SampleSettings().Answers(save_key), kTurnsPrompt));
}

// The names in a module directory, but for the module's program.
std::set<std::string> Names(const std::filesystem::path& directory) {
  // A set, because a directory is listed in no particular order. With the planted program left
  // out, a test names just the files that it or the command made, so a stray temporary file makes
  // the comparison fail.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  names.erase("BTQ.EXE");
  return names;
}

// Puts the module's program into `directory`, which makes it the module's directory for the
// menu's Configure, unless it is there.
void MakeModuleDir(const std::filesystem::path& directory) {
  const std::filesystem::path program = directory / "BTQ.EXE";
  // A program already there is not opened again, so a test can plant it before it fills a disk or
  // makes it read-only, and the later call from Start writes nothing. The unnamed stream closes at
  // the end of the statement, before a session starts.
  if (!std::filesystem::exists(program)) std::ofstream(program, std::ios::binary) << "MZ";
}

// Waits for the report after the save question and checks that it follows the question at once.
bool Reports(PtySession& session, const char* report) {
  // The wait comes first, as text() can hold only what has arrived. The search for prompt and
  // report joined then fails if anything, such as an echo of the save key, came between them.
  return session.WaitFor(report) &&
         session.text().find(std::string(kSavePrompt) + report) != std::string::npos;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  // Each search starts one character after the last hit, so overlapping hits count as well: "aa"
  // is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Whether the program's output holds the runtime-error line for `error`, with its location as
// two groups of four upper-case hexadecimal digits.
bool ShowsRuntimeError(const std::string& text, const char* error) {
  // The number is compared as text with its leading zeros, so error 5 has to be passed as "005".
  // Only the first line with this head is looked at.
  const std::string head = std::string("Runtime error ") + error + " at ";
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return false;
  // Twelve characters are four digits, a colon at index 4, four digits at 5 to 8 and the three of
  // ".\r\n", as in "01AF:0032.\r\n".
  const std::string location = text.substr(at + head.size(), 12);
  // At the end of the text substr gives fewer characters instead of failing. The length is
  // therefore tested first: location[4] and substr(9) rely on it.
  if (location.size() != 12 || location[4] != ':' || location.substr(9) != ".\r\n") return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    const char c = location[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Fills what is left of the file system that holds `directory`.
void FillUp(const ScratchDir& directory) {
  // A failed write is the only end of the loop, so the directory must lie on a small file system
  // of its own, such as the 64k mount. The filler stays there and shows up in Names.
  std::ofstream filler(directory.File("filler"), std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

// GoogleTest makes a new fixture for each test, so scratch_ is never shared between tests. Tests
// that loop over rows make a ScratchDir for each row instead, so that one row's file cannot pass
// for the next one's.
class SettingsTest : public ::testing::Test {
 protected:
  // Starts the menu in `directory`, made the module's directory.
  PtySession Start(const std::string& directory, bool as_unprivileged = false) {
    // Planted before the session starts, because Configure stops at the menu without it. The
    // test's own user writes it, even when the program is then run as an unprivileged one.
    MakeModuleDir(directory);
    return PtySession(ProgramPath(), {.directory = directory, .as_unprivileged = as_unprivileged});
  }
  PtySession Start() { return Start(scratch_.path().string()); }

  ScratchDir scratch_;
};

TEST_F(SettingsTest, SavesTheAnswersAsCrLfLines) {
  PtySession session = Start();
  ASSERT_TRUE(Configure(session));
  ASSERT_TRUE(session.WaitFor(kPause));
  // One unbroken string from the menu to the pause, so a line that is extra, missing or out of
  // order fails the test.
  EXPECT_NE(session.text().find("Pick one -> \r\n"
                                "\r\n" +
                                SampleSettings().Screen() +
                                "Save this? (y/N) -> \r\n"
                                "\r\n"
                                "Configuration file saved.\r\n"
                                "\r\n"
                                "<hit a key>"),
            std::string::npos)
      << session.text();
  // At the pause "5" counts as the menu choice too and ends the program, while a key such as "x"
  // only brings the menu back.
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SettingsTest, WithoutTheModulesProgramConfigureStopsBeforeTheFirstQuestion) {
  // The settings would go where the module never reads them.
  scratch_.Write("BTQ.CFG", kEarlier);
  // Opened directly, since Start would plant the very BTQ.EXE whose absence is tested here.
  PtySession session(ProgramPath(), {.directory = scratch_.path().string()});
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 2);
  // The refusal must come before any question: none of the user's typing may be lost to settings
  // that cannot be saved.
  EXPECT_EQ(session.text().find(SampleSettings().Answers().front().prompt), std::string::npos)
      << session.text();
  EXPECT_NE(session.text().find("Pick one -> \r\nbtqcfg: " + RealDir(scratch_.path()) +
                                ": no BTQ.EXE here, so this is not the module's directory\r\n"
                                "Runtime error 002 at "),
            std::string::npos)
      << session.text();
  EXPECT_TRUE(ShowsRuntimeError(session.text(), "002")) << session.text();
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SettingsTest, TurnsOutsideOneTo32767AskAgain) {
  // Several rows would look valid to a program that kept only the low 16 bits: 70000 would become
  // 4464. The last row is 34 characters long, and its first 32 are zeros, so it counts as 0 and
  // not as 42.
  const std::vector<std::string> asked_again = {
      "0",     "-5",
      "40000", "65536",
      "70000", "32768",
      "$FFFF", "-0",
      "$0",    std::string(32, '0') + "42",  // only the first 32 characters of a run count
  };
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  ASSERT_TRUE(AnswerEach(session, AnswersBeforeTheTurns()));
  ASSERT_TRUE(session.WaitFor(kTurnsPrompt));
  for (const std::string& typed : asked_again) {
    SCOPED_TRACE("typed '" + typed + "'");
    session.Type(typed + kEnter);
    // The typed text stands right before the prompt awaited, which ties the repeated question to
    // this row's answer and not to an earlier one's.
    ASSERT_TRUE(session.WaitFor(typed + "\r\n" + kTurnsPrompt)) << session.text();
  }
  session.Type("25\r" + KeysAfterTheTurns("y"));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  // The 25 shows that none of the refused values was kept.
  EXPECT_EQ(scratch_.Read("BTQ.CFG"),
            SampleSettings().With(&SettingsRecord::MaxTurns, "25").File());
}

TEST_F(SettingsTest, TurnsInRangeAreTaken) {
  struct Row {
    std::string typed;
    std::string stored;
  };
  // Blanks around a number are dropped, "$" marks hexadecimal ($1F is 16 + 15 = 31), and 1 and
  // 32767 are the two ends of the range.
  for (const Row& row : {Row{"25", "25"}, Row{"  42  ", "42"}, Row{"$1F", "31"},
                         Row{"32767", "32767"}, Row{"1", "1"}}) {
    SCOPED_TRACE("typed '" + row.typed + "'");
    ScratchDir directory;
    PtySession session = Start(directory.path().string());
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("3");
    ASSERT_TRUE(AnswerEach(session, AnswersBeforeTheTurns()));
    session.Type(row.typed + kEnter);
    // What follows the echo must be the next question. If the value were refused, the turns'
    // prompt would stand there instead.
    ASSERT_TRUE(session.WaitFor(kTurnsPrompt + row.typed + "\r\n" + PromptAfterTheTurns()))
        << session.text();
    session.Type(KeysAfterTheTurns("y"));
    ASSERT_TRUE(Reports(session, kSaved));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(directory.Read("BTQ.CFG"),
              SampleSettings().With(&SettingsRecord::MaxTurns, row.stored).File());
  }
}

TEST_F(SettingsTest, EmptyLinesAtTheTurnsPromptArePassedOver) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("3");
  ASSERT_TRUE(AnswerEach(session, AnswersBeforeTheTurns()));
  ASSERT_TRUE(session.WaitFor(kTurnsPrompt));
  // Two bare Enters and a line of three blanks. The program should echo them and go on reading,
  // without an error and without asking again.
  session.Type("\r\r   \r");
  session.Type("25\r");
  // The four echoed lines follow one another directly, so a prompt repeated between them breaks
  // the match.
  ASSERT_TRUE(session.WaitFor("\r\n\r\n   \r\n25\r\n" + PromptAfterTheTurns())) << session.text();
  session.Type(KeysAfterTheTurns("n"));
  ASSERT_TRUE(Reports(session, kNotSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(Count(session.text(), kTurnsPrompt), 1) << session.text();
}

TEST_F(SettingsTest, NotANumberEndsWithRuntimeError106AndTouchesNoFile) {
  for (bool with_earlier : {true, false}) {
    SCOPED_TRACE(with_earlier ? "earlier file" : "no earlier file");
    ScratchDir directory;
    if (with_earlier) directory.Write("BTQ.CFG", kEarlier);
    PtySession session = Start(directory.path().string());
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    // All keys are typed ahead, as the program ends at "abc". The save question is never reached,
    // so no answer to it is given.
    session.Type("3" + KeysOf(AnswersBeforeTheTurns()) + "abc\r");
    EXPECT_EQ(session.WaitForExit(), 106);
    EXPECT_TRUE(ShowsRuntimeError(session.text(), "106")) << session.text();
    EXPECT_NE(session.text().find("Max turns in game? -> abc\r\nRuntime error 106 at "),
              std::string::npos)
        << session.text();
    if (with_earlier) {
      EXPECT_EQ(directory.Read("BTQ.CFG"), kEarlier);
      EXPECT_EQ(Names(directory.path()), std::set<std::string>{"BTQ.CFG"});
    } else {
      // Without an earlier file nothing at all may appear, not even an empty BTQ.CFG.
      EXPECT_EQ(Names(directory.path()), std::set<std::string>{});
    }
  }
}

TEST_F(SettingsTest, AnyKeyButYAtTheSaveQuestionLeavesTheFile) {
  struct Row {
    // Shown in the trace in place of the key, since Enter would print as a bare control character.
    const char* name;
    const char* key;
  };
  for (const Row& row : {Row{"Enter", kEnter}, Row{"n", "n"}, Row{"5", "5"}, Row{"N", "N"}}) {
    SCOPED_TRACE(row.name);
    ScratchDir directory;
    directory.Write("BTQ.CFG", kEarlier);
    PtySession session = Start(directory.path().string());
    ASSERT_TRUE(Configure(session, {}, row.key));
    // The key is the command's own: even '5' leads to the pause, not out of the program.
    ASSERT_TRUE(Reports(session, kNotSaved)) << session.text();
    // Brings the menu back, which shows that the program still runs after the refused save; only
    // the "5" after it ends the program.
    session.Type("x");
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(directory.Read("BTQ.CFG"), kEarlier);
    EXPECT_EQ(Names(directory.path()), std::set<std::string>{"BTQ.CFG"});
  }
}

TEST_F(SettingsTest, UpperCaseYSavesToo) {
  PtySession session = Start();
  ASSERT_TRUE(Configure(session, {}, "Y"));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
}

TEST_F(SettingsTest, SavingTwiceLeavesOnlyTheSecondSet) {
  PtySession session = Start();
  // The first set has the longer texts. If the second were written over it without cutting the
  // file, the first one's tail would remain and the comparison with second.File() would fail.
  ASSERT_TRUE(
      Configure(session, SampleSettings()
                             .With(&SettingsRecord::BbsName, "A much longer name of a board")
                             .With(&SettingsRecord::MaxTurns, "300")));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("x");
  const SampleSettings second = SampleSettings()
                                    .With(&SettingsRecord::BbsName, "B")
                                    .With(&SettingsRecord::PawnShopOwner, "S")
                                    .With(&SettingsRecord::MaxTurns, "2")
                                    .With(&SettingsRecord::GhettoName, "E");
  ASSERT_TRUE(Configure(session, second));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), second.File());
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SettingsTest, EmptyTextsGiveEmptyLines) {
  PtySession session = Start();
  const SampleSettings empty =
      SampleSettings().WithEveryText("").With(&SettingsRecord::MaxTurns, "7");
  ASSERT_TRUE(Configure(session, empty));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), empty.File());
}

TEST_F(SettingsTest, CtrlFAtTheSecondPromptRecallsTheFirstAnswer) {
  PtySession session = Start();
  // "\x06" is the code that Ctrl-F sends. The screen and the file must both show the recalled
  // board name in its place, not the control character.
  ASSERT_TRUE(Configure(session, SampleSettings().With(&SettingsRecord::PawnShopOwner, "\x06")));
  ASSERT_TRUE(Reports(session, kSaved));
  const std::string bbs_name = SampleSettings().Record().BbsName;
  EXPECT_NE(session.text().find("Pawn Shop Owner's name? -> " + bbs_name + "\r\n"),
            std::string::npos)
      << session.text();
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"),
            SampleSettings().With(&SettingsRecord::PawnShopOwner, bbs_name).File());
}

TEST_F(SettingsTest, KeepsThePermissionBitsOfTheEarlierFile) {
  scratch_.Write("BTQ.CFG", kEarlier);
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
  // replacement that did not take over the old bits would show.
  ASSERT_EQ(chmod(scratch_.File("BTQ.CFG").c_str(), 0640), 0);
  PtySession session = Start();
  ASSERT_TRUE(Configure(session));
  ASSERT_TRUE(Reports(session, kSaved));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
  struct stat info {};
  ASSERT_EQ(stat(scratch_.File("BTQ.CFG").c_str(), &info), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SettingsTest, ReadOnlyEarlierFileEndsWithRuntimeError5) {
  scratch_.Write("BTQ.CFG", kEarlier);
  // The directory itself stays writable, so putting a new file in this one's place would be
  // possible. It is the file's own mode that has to stop the command.
  ASSERT_EQ(chmod(scratch_.File("BTQ.CFG").c_str(), 0444), 0);
  PtySession session = Start();
  ASSERT_TRUE(Configure(session));
  EXPECT_EQ(session.WaitForExit(), 5);
  EXPECT_TRUE(ShowsRuntimeError(session.text(), "005")) << session.text();
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SettingsTest, FullDiskKeepsTheEarlierFile) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const ScratchDir& disk = mount.dir();
  disk.Write("BTQ.CFG", kEarlier);
  // The earlier file and the program go in before the filler, as there is no room for them
  // afterwards. Start then finds BTQ.EXE and writes nothing.
  MakeModuleDir(disk.path());
  FillUp(disk);
  PtySession session = Start(disk.path().string());
  ASSERT_TRUE(Configure(session));
  EXPECT_EQ(session.WaitForExit(), 101);
  EXPECT_TRUE(ShowsRuntimeError(session.text(), "101")) << session.text();
  EXPECT_EQ(session.text().find("Configuration file saved."), std::string::npos);
  EXPECT_EQ(disk.Read("BTQ.CFG"), kEarlier);
  // "filler" is the test's own file. A partial copy left by the failed save would be a third name.
  EXPECT_EQ(Names(disk.path()), (std::set<std::string>{"BTQ.CFG", "filler"}));
}

TEST_F(SettingsTest, ReadOnlyFileSystemKeepsTheEarlierFile) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const ScratchDir& disk = mount.dir();
  disk.Write("BTQ.CFG", kEarlier);
  MakeModuleDir(disk.path());
  // Comes after the layout, which needs a writable disk, and before the session, so that the
  // program meets the refusal when it saves.
  ASSERT_TRUE(mount.SetReadOnly(true));
  PtySession session = Start(disk.path().string());
  ASSERT_TRUE(Configure(session));
  EXPECT_EQ(session.WaitForExit(), 150);
  EXPECT_TRUE(ShowsRuntimeError(session.text(), "150")) << session.text();
  EXPECT_EQ(disk.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(disk.path()), std::set<std::string>{"BTQ.CFG"});
  EXPECT_TRUE(mount.SetReadOnly(false));
}

TEST_F(SettingsTest, DirectoryTheUserCannotWriteKeepsTheEarlierFile) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  struct Row {
    const char* name;
    bool earlier;
    bool earlier_belongs_to_user;  // so that only the directory refuses
  };
  // In the first row the user could write the file itself, but not put another beside it. In the
  // second the file refuses as well, and in the third there is none, so a new name would be
  // needed. All three must end with error 5.
  for (const Row& row :
       {Row{"own earlier file", true, true}, Row{"earlier file of another user", true, false},
        Row{"no earlier file", false, false}}) {
    SCOPED_TRACE(row.name);
    ScratchDir directory;
    // The directory belongs to root: "nobody" may enter it and read, but not add names.
    ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
    const std::string file = directory.File("BTQ.CFG");
    if (row.earlier) {
      directory.Write("BTQ.CFG", kEarlier);
      // Set outright so that the test's umask plays no part: others may read the file, and only
      // its owner may write it.
      ASSERT_EQ(chmod(file.c_str(), 0644), 0);
      if (row.earlier_belongs_to_user) {
        ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
      }
    }
    PtySession session = Start(directory.path().string(), /*as_unprivileged=*/true);
    ASSERT_TRUE(Configure(session)) << session.text();
    EXPECT_EQ(session.WaitForExit(), 5);
    EXPECT_TRUE(ShowsRuntimeError(session.text(), "005")) << session.text();
    if (row.earlier) {
      EXPECT_EQ(directory.Read("BTQ.CFG"), kEarlier);
      EXPECT_EQ(Names(directory.path()), std::set<std::string>{"BTQ.CFG"});
    } else {
      EXPECT_EQ(Names(directory.path()), std::set<std::string>{});
    }
  }
}

// Nodes of a board keep one settings file in `shared` and link to it from their own directory,
// perhaps through a second link: Configure writes the shared file and leaves the links alone.
void CheckConfigureThroughALink(const ScratchDir& shared, bool through_two_links) {
  // Made here for each call, while the caller gives the shared directory, which may lie on another
  // file system. That directory must start empty, as the last check allows nothing but shared.cfg
  // in it.
  ScratchDir node;
  shared.Write("shared.cfg", kEarlier);
  ASSERT_EQ(chmod(shared.File("shared.cfg").c_str(), 0640), 0);
  if (through_two_links) {
    ASSERT_EQ(symlink(shared.File("shared.cfg").c_str(), node.File("middle.cfg").c_str()), 0);
    // A relative target is looked up from the directory that holds the link, not from where a
    // process runs, so middle.cfg is the one in the node's directory.
    ASSERT_EQ(symlink("middle.cfg", node.File("BTQ.CFG").c_str()), 0);
  } else {
    ASSERT_EQ(symlink(shared.File("shared.cfg").c_str(), node.File("BTQ.CFG").c_str()), 0);
  }
  MakeModuleDir(node.path());
  // Taken after the layout and before the run: BTQ.CFG alone, or with middle.cfg when there are
  // two links.
  const std::set<std::string> node_names = Names(node.path());
  PtySession session(ProgramPath(), {.directory = node.path().string()});
  ASSERT_TRUE(Configure(session));
  ASSERT_TRUE(Reports(session, kSaved)) << session.text();
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(shared.Read("shared.cfg"), kSample);
  EXPECT_TRUE(std::filesystem::is_symlink(node.File("BTQ.CFG")));
  // read_symlink goes one step only, so with two links the answer is middle.cfg and not the shared
  // file. A save that put a plain file in place of the link already fails the check before.
  EXPECT_EQ(std::filesystem::read_symlink(node.File("BTQ.CFG")),
            through_two_links ? std::filesystem::path("middle.cfg")
                              : std::filesystem::path(shared.File("shared.cfg")));
  struct stat info {};
  ASSERT_EQ(stat(shared.File("shared.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // No temporary file left beside the shared file or in the node's directory.
  EXPECT_EQ(Names(node.path()), node_names);
  EXPECT_EQ(Names(shared.path()), std::set<std::string>{"shared.cfg"});
}

TEST_F(SettingsTest, ALinkedSettingsFileHasTheFileItNamesWrittenAndStaysALink) {
  for (bool two_links : {false, true}) {
    SCOPED_TRACE(two_links ? "two links" : "one link");
    ScratchDir shared;
    CheckConfigureThroughALink(shared, two_links);
  }
}

TEST_F(SettingsTest, ALinkToASettingsFileOnAnotherFileSystem) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  // A rename cannot cross file systems, so a copy written in the node's directory could not be
  // moved over the shared file. The new bytes have to be prepared on the shared file's side or
  // written into it.
  CheckConfigureThroughALink(mount.dir(), false);
}

TEST_F(SettingsTest, WhatIsNoSettingsFileEndsWithRuntimeError5AndCreatesNothing) {
  struct Row {
    const char* name;
    // Returns nothing, as ASSERT_* demands of the function it stands in. The lambdas capture
    // nothing, which lets them convert to this plain pointer.
    void (*plant)(const ScratchDir&);
  };
  const Row rows[] = {
      {"a link that leads nowhere",
       [](const ScratchDir& d) {
         ASSERT_EQ(symlink(d.File("missing.cfg").c_str(), d.File("BTQ.CFG").c_str()), 0);
       }},
      {"a chain of links that loops",
       [](const ScratchDir& d) {
         // The two names point at each other, so looking up either one never arrives at a file and
         // the system gives up with an error.
         ASSERT_EQ(symlink("loop.cfg", d.File("BTQ.CFG").c_str()), 0);
         ASSERT_EQ(symlink("BTQ.CFG", d.File("loop.cfg").c_str()), 0);
       }},
      {"a named pipe, which would hold a plain open up",
       [](const ScratchDir& d) { ASSERT_EQ(mkfifo(d.File("BTQ.CFG").c_str(), 0666), 0); }},
      {"a link to a device",
       [](const ScratchDir& d) { ASSERT_EQ(symlink("/dev/null", d.File("BTQ.CFG").c_str()), 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir directory;
    row.plant(directory);
    // Taken after the planting, so the comparison at the end covers the planted names and anything
    // the program might add.
    const std::set<std::string> names = Names(directory.path());
    PtySession session = Start(directory.path().string());
    ASSERT_TRUE(Configure(session));
    EXPECT_EQ(session.WaitForExit(), 5);
    EXPECT_TRUE(ShowsRuntimeError(session.text(), "005")) << session.text();
    EXPECT_EQ(session.text().find("Configuration file saved."), std::string::npos);
    EXPECT_EQ(Names(directory.path()), names);
    // Opening a dangling link to create a file would make the link's target, here in the same
    // directory.
    EXPECT_FALSE(directory.Exists("missing.cfg"));
  }
}

}  // namespace
}  // namespace btq::testing
