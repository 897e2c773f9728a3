#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr char kClearScreen[] = "\x1b[H\x1b[2J";
constexpr char kLightGreen[] = "\x1b[92m";

// A terminal as the environment describes it, and what the program may then do on it.
struct PlainRow {
  const char* name;
  std::optional<std::string> term;
  std::vector<std::string> environment;
  bool clears;
  bool colours;
};

const PlainRow kRows[] = {
    {"xterm", "xterm", {}, true, true},
    {"NO_COLOR=1", "xterm", {"NO_COLOR=1"}, true, false},
    {"NO_COLOR empty", "xterm", {"NO_COLOR="}, true, true},
    {"TERM=dumb", "dumb", {}, false, false},
    {"TERM unset", std::nullopt, {}, false, false},
    {"TERM=dumb and NO_COLOR=1", "dumb", {"NO_COLOR=1"}, false, false},
};

// What is left of the output once every clearing of the screen is taken out of it.
std::string WithoutClearing(std::string output) {
  for (std::size_t at = output.find(kClearScreen); at != std::string::npos;
       at = output.find(kClearScreen, at)) {
    output.erase(at, sizeof kClearScreen - 1);
  }
  return output;
}

class PlainTerminalE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_dir_.Write("BTQ.EXE", "MZ");
    game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
  }

  PtySession::Options For(const PlainRow& row, const ScratchDir& directory,
                          std::vector<std::string> arguments = {}) const {
    return {.directory = directory.path().string(),
            .environment = row.environment,
            .arguments = std::move(arguments),
            .term = row.term};
  }

  ScratchDir module_dir_;
  ScratchDir game_dir_;
};

// The menu draws the same lines and prompts on every terminal; only the clearing and the
// colours come and go.
TEST_F(PlainTerminalE2eTest, TheMenuShowsTheSameLinesWithoutWhatTheTerminalCannotDo) {
  std::string text_under_xterm;
  for (const PlainRow& row : kRows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", "SOME.EXE\r\n`0Some Module\r\n");
    PtySession session(ProgramPath(), For(row, module_dir_));
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("x");
    ASSERT_TRUE(session.WaitFor(kPause));
    session.Type("y");
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("1");
    ASSERT_TRUE(session.WaitFor(kInstallPrompt));
    session.Type(game_dir_.Dir() + kEnter);
    ASSERT_TRUE(session.WaitFor(kInstalled));
    ASSERT_TRUE(session.WaitFor(kPause));
    session.Type("5");
    ASSERT_EQ(session.WaitForExit(), 0);

    if (text_under_xterm.empty()) text_under_xterm = session.text();
    EXPECT_EQ(session.text(), text_under_xterm);
    // Each pass of the menu clears the screen where the terminal can.
    EXPECT_EQ(Occurrences(session.output(), kClearScreen), row.clears ? 2 : 0);
    EXPECT_EQ(session.output().find(kLightGreen) != std::string::npos, row.colours);
    if (!row.colours) {
      // No colour at all, nor the terminal's own put back at the end: nothing but the text and
      // the clearing.
      EXPECT_EQ(WithoutClearing(session.output()), session.text())
          << ::testing::PrintToString(session.output());
    }
  }
}

// A command run from the command line writes plain lines, whatever the terminal.
TEST_F(PlainTerminalE2eTest, ACommandsLinesArePlainOnEveryTerminal) {
  ScratchDir no_module;  // without BTQ.EXE: a stop, with its two lines on standard error
  struct Command {
    const char* name;
    const ScratchDir& directory;
    std::vector<std::string> arguments;
    int status;
  };
  const Command commands[] = {
      {"status", module_dir_, {"status", game_dir_.Dir()}, 1},
      {"install without BTQ.EXE", no_module, {"install", game_dir_.Dir()}, 2},
  };
  for (const Command& command : commands) {
    std::string output_under_xterm;
    for (const PlainRow& row : kRows) {
      SCOPED_TRACE(std::string(command.name) + " under " + row.name);
      PtySession session(ProgramPath(), For(row, command.directory, command.arguments));
      ASSERT_EQ(session.WaitForExit(), command.status);
      EXPECT_EQ(session.output().find('\x1b'), std::string::npos)
          << ::testing::PrintToString(session.output());
      if (output_under_xterm.empty()) output_under_xterm = session.output();
      EXPECT_EQ(session.output(), output_under_xterm);
    }
  }
  EXPECT_EQ(game_dir_.Read("3rdparty.dat"), "SOME.EXE\r\n`0Some Module\r\n");
}

}  // namespace
}  // namespace btq::testing
