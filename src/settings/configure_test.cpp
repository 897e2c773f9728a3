/*
 * Runs Configure from typed keys through to the screen, the settings record and BTQ.CFG. The keys
 * are queued before the command starts, so a script has to answer the prompts exactly: a question
 * too few leaves keys over and fails the run. Real files in a scratch directory show what was
 * written. Runs that stop the program happen in a child process, and the parent then reads the
 * files they left.
 */
#include "settings/configure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/stop.h"
#include "console/console.h"
#include "files/file_system.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::AnswersAfter;
using testing::AnswersBefore;
using testing::KeysOf;
using testing::SampleSettings;
using testing::ScratchDir;
using testing::ScriptedTerminal;

// Stands in BTQ.CFG before a run that must not save; reading it back unchanged shows that nothing
// was written.
const std::string kEarlier = SampleSettings::Earlier().File();
constexpr char kTurnsPrompt[] = "Max turns in game? -> ";

// The sample's keys around the turns' prompt: those before it, and those after it up to
// `save_key`; and the prompt that follows it.
std::string KeysBeforeTheTurns() {
  return KeysOf(AnswersBefore(SampleSettings().Answers(), kTurnsPrompt));
}
std::string KeysAfterTheTurns(std::string_view save_key) {
  return KeysOf(AnswersAfter(SampleSettings().Answers(save_key), kTurnsPrompt));
}
std::string PromptAfterTheTurns() {
  // Each answer carries its prompt, so the first answer after the turns gives the prompt that has
  // to follow them.
  return AnswersAfter(SampleSettings().Answers(), kTurnsPrompt).front().prompt;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  // The search resumes one byte after a match, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// One run of the command in a scratch program directory, which gets the module's program as the
// menu's Configure wants, with the keys typed in advance.
class ConfigureRun {
 public:
  explicit ConfigureRun(const ScratchDir& directory)
      : program_{console_, SystemFileSystem(), OnTheHost(directory.Dir()), {}} {
    // Without this file ConfigureModule stops before its first question, so it has to be there
    // before Run.
    directory.Write("BTQ.EXE", "MZ");
  }

  // Runs the command over the keys and returns what it showed.
  std::string Run(std::string_view keys) {
    terminal_.Type(keys);
    ConfigureModule(program_);
    // Keys left over mean that Configure asked less than the script answers.
    EXPECT_TRUE(terminal_.script_done()) << "keys left over";
    console_.Shutdown("");  // writes out what is still waiting for the screen
    return terminal_.screen();
  }

  Program& program() { return program_; }

 private:
  // program_ is built from console_, and console_ from terminal_, so this order has to stay.
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  Program program_;
};

class ConfigureTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
};

TEST_F(ConfigureTest, AsksInOrderAndSavesOnY) {
  ConfigureRun run(scratch_);
  const SampleSettings sample;
  const std::string screen = run.Run(sample.Keys("y"));
  // The screen opens with the blank line said before the first prompt. The key of the save
  // question is not echoed, so its line ends right after the arrow.
  EXPECT_EQ(screen, "\r\n" + sample.Screen() +
                        "Save this? (y/N) -> \r\n"
                        "\r\n"
                        "Configuration file saved.\r\n");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), sample.File());
  EXPECT_EQ(run.program().Settings, sample.Record());
}

TEST_F(ConfigureTest, WithoutTheModulesProgramItStopsBeforeTheFirstQuestion) {
  // The settings would go where the module never reads them.
  scratch_.Write("BTQ.CFG", kEarlier);
  // Builds its own program instead of a ConfigureRun, which would put BTQ.EXE in place. The screen
  // is mirrored to standard error because that is the only output EXPECT_EXIT matches.
  const auto configure = [this] {
    ScriptedTerminal terminal;
    terminal.MirrorScreenToStderr().Type(SampleSettings().Keys("y"));
    Console console(terminal);
    SetStopHandler(&console);
    Program program{console, SystemFileSystem(), OnTheHost(scratch_.Dir()), {}};
    ConfigureModule(program);
  };
  // The pattern is open at its end, as the place of the stop follows "at ".
  EXPECT_EXIT(
      configure(), ::testing::ExitedWithCode(kFileNotFound),
      "^btqcfg: " + scratch_.Dir() +
          ": no BTQ.EXE here, so this is not the module's directory\r\nRuntime error 002 at ");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
}

TEST_F(ConfigureTest, TurnsOutsideOneTo32767AreAskedAgain) {
  struct Row {
    std::string typed;
    bool asked_again;
    int turns;  // what is stored when the value is taken
  };
  // A value must not be cut to 16 bits before its range is checked: 70000 would become 4464 and
  // pass. A $ marks hexadecimal, so $1F is 31 and $7fff is 32767, the upper limit. $FFFFFFFF still
  // counts as a number and is merely asked again, whereas 2147483648 in decimal stops the program.
  // In "42 17" the number ends at the space, and the 17 does not spill into the next prompt.
  const std::vector<Row> rows = {
      {"0", true, 0},
      {"-5", true, 0},
      {"40000", true, 0},
      {"65536", true, 0},
      {"70000", true, 0},
      {"32768", true, 0},
      {"-32768", true, 0},
      {"2147483647", true, 0},
      {"$FFFF", true, 0},
      {"$10000", true, 0},
      {"$FFFFFFFF", true, 0},
      {"-0", true, 0},
      {"$0", true, 0},
      {std::string(32, '0') + "42", true, 0},  // only the first 32 characters count
      {"25", false, 25},
      {"  42  ", false, 42},
      {"$1F", false, 31},
      {"$7fff", false, 32767},
      {"1", false, 1},
      {"32767", false, 32767},
      {"+7", false, 7},
      {"42 17", false, 42},
      {"00012", false, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("typed '" + row.typed + "'");
    // Each row gets its own directory and terminal, so neither files nor keys carry over.
    ScratchDir directory;
    ConfigureRun run(directory);
    // A value asked for again is followed by 25 at the new prompt.
    const std::string keys = KeysBeforeTheTurns() + row.typed + "\r" +
                             (row.asked_again ? "25\r" : "") + KeysAfterTheTurns("n");
    const std::string screen = run.Run(keys);
    EXPECT_EQ(Count(screen, kTurnsPrompt), row.asked_again ? 2 : 1) << screen;
    if (row.asked_again) {
      // The second prompt has to follow the typed line directly, with no message between them.
      EXPECT_NE(screen.find(kTurnsPrompt + row.typed + "\r\n" + kTurnsPrompt + "25\r\n"),
                std::string::npos)
          << screen;
      EXPECT_EQ(run.program().Settings.MaxTurns, 25);
    } else {
      EXPECT_NE(screen.find(kTurnsPrompt + row.typed + "\r\n" + PromptAfterTheTurns()),
                std::string::npos)
          << screen;
      EXPECT_EQ(run.program().Settings.MaxTurns, row.turns);
    }
  }
}

// Blank lines are passed over while the number is being read, so the prompt is not shown again,
// unlike after a value out of range. The four line ends typed are all echoed, but one prompt is
// counted.
TEST_F(ConfigureTest, EmptyLinesAtTheTurnsPromptArePassedOver) {
  ConfigureRun run(scratch_);
  const std::string screen =
      run.Run(KeysBeforeTheTurns() + "\r  \r\r25\r" + KeysAfterTheTurns("n"));
  EXPECT_EQ(Count(screen, kTurnsPrompt), 1) << screen;
  EXPECT_NE(screen.find("Max turns in game? -> \r\n  \r\n\r\n25\r\n" + PromptAfterTheTurns()),
            std::string::npos)
      << screen;
  EXPECT_EQ(run.program().Settings.MaxTurns, 25);
}

TEST_F(ConfigureTest, NotANumberStopsWith106AndTouchesNoFile) {
  // These fail in different ways: no digits at all, a letter right behind digits, a sign or $
  // alone, and one more than the largest 32-bit number.
  for (const char* typed : {"abc", "12a", "+", "$", "2147483648"}) {
    SCOPED_TRACE(typed);
    scratch_.Write("BTQ.CFG", kEarlier);
    ConfigureRun run(scratch_);
    // The keys end in "y", so a run that wrongly went on would save and change the file. The empty
    // pattern leaves the message open; the exit code is what counts.
    EXPECT_EXIT(run.Run(KeysBeforeTheTurns() + typed + "\r" + KeysAfterTheTurns("y")),
                ::testing::ExitedWithCode(kInvalidNumber), "");
    // The child shares the disk with this process, so anything it had written would show here.
    EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  }
}

TEST_F(ConfigureTest, OnlyYOrLowerYSaves) {
  struct Row {
    const char* name;
    std::string key;
    bool saves;
  };
  // Ctrl-C is an ordinary key at this question and means no, like Enter or a space. Ctrl-Y does
  // not pass for a Y.
  const std::vector<Row> rows = {
      {"y", "y", true},      {"Y", "Y", true},          {"Enter", "\r", false},
      {"n", "n", false},     {"N", "N", false},         {"5", "5", false},
      {"space", " ", false}, {"Ctrl-C", "\x03", false}, {"Ctrl-Y", "\x19", false},
  };
  const SampleSettings answers = SampleSettings().With(&SettingsRecord::MaxTurns, "3");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Put back for each row, since a row that saves replaces it.
    scratch_.Write("BTQ.CFG", kEarlier);
    ConfigureRun run(scratch_);
    const std::string screen = run.Run(answers.Keys(row.key));
    if (row.saves) {
      EXPECT_TRUE(screen.ends_with("Save this? (y/N) -> \r\n\r\nConfiguration file saved.\r\n"))
          << screen;
      EXPECT_EQ(scratch_.Read("BTQ.CFG"), answers.File());
    } else {
      EXPECT_TRUE(screen.ends_with("Save this? (y/N) -> \r\n\r\nFile NOT saved.\r\n")) << screen;
      EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
    }
  }
}

// Configure puts each answer into the program's record as it is typed, before the save question,
// so "n" only keeps them out of the file.
TEST_F(ConfigureTest, AnswersNotSavedStayInTheRecord) {
  ConfigureRun run(scratch_);
  const SampleSettings answers =
      SampleSettings().With(&SettingsRecord::BbsName, "B").With(&SettingsRecord::MaxTurns, "3");
  run.Run(answers.Keys("n"));
  EXPECT_FALSE(scratch_.Exists("BTQ.CFG"));
  EXPECT_EQ(run.program().Settings, answers.Record());
}

// Spaces at either end belong to a text, though around a number they are ignored. An empty line is
// a valid text and is not asked again.
TEST_F(ConfigureTest, TextsAreStoredAsTyped) {
  ConfigureRun run(scratch_);
  const SampleSettings answers = SampleSettings()
                                     .With(&SettingsRecord::BbsName, "  Night Owl  ")
                                     .With(&SettingsRecord::PawnShopOwner, "")
                                     .With(&SettingsRecord::MaxTurns, "7")
                                     .With(&SettingsRecord::GhettoName, " Eastside");
  run.Run(answers.Keys("y"));
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), answers.File());
}

// The byte 6 is Ctrl-F, typed here in place of the second answer; it fills the line with the one
// entered before, and Enter then takes it.
TEST_F(ConfigureTest, CtrlFAtTheSecondPromptBringsBackTheFirstAnswer) {
  ConfigureRun run(scratch_);
  const std::string screen =
      run.Run(SampleSettings().With(&SettingsRecord::PawnShopOwner, "\x06").Keys("y"));
  const std::string bbs_name = SampleSettings().Record().BbsName;
  EXPECT_NE(screen.find("Pawn Shop Owner's name? -> " + bbs_name + "\r\n"), std::string::npos)
      << screen;
  // The script above holds the control key, so the expected record and file need a second sample
  // holding the text it brings back.
  const SampleSettings recalled = SampleSettings().With(&SettingsRecord::PawnShopOwner, bbs_name);
  EXPECT_EQ(run.program().Settings, recalled.Record());
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), recalled.File());
}

}  // namespace
}  // namespace btq
