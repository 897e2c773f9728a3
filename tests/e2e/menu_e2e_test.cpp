/*
 * Runs the configuration program on a terminal of its own and plays the user: wait for known text,
 * type a key or send a signal, then check the exit status, the text shown and the terminal modes.
 * The waits matter because one key means different things at the menu and at the pause; the test
 * of keys typed ahead leaves them out on purpose. Colours are judged through tmux instead, which
 * reports the cells as they are displayed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "e2e.h"
#include "support/scratch_dir.h"
#include "tmux_screen.h"

namespace btq::testing {
namespace {

// The whole first screen byte for byte, so a changed line end or a lost blank line fails too.
// There is no (4), which lets the tests below use that key as one the menu does not offer.
constexpr char kMenuScreen[] =
    "\r\nBeyond the Quarry Configuration Program\r\n\r\n"
    "(1) Install\r\n(2) Uninstall\r\n(3) Configure\r\n(5) Quit\r\n\r\n"
    "Pick one -> ";

// GoogleTest builds a new fixture for each test, so no test sees another's directory; sessions
// started in a loop within one test share it.
class MenuTest : public ::testing::Test {
 protected:
  // The directory the menu runs in holds the module's program, as its Install and Configure want.
  MenuTest() { scratch_.Write("BTQ.EXE", "MZ"); }
  PtySession Start() { return PtySession(ProgramPath(), {.directory = scratch_.path().string()}); }
  // Sessions are locals of the test bodies and so end before this directory is removed.
  ScratchDir scratch_;
};

TEST_F(MenuTest, ShowsTheMenuAndQuitsAtOnceOnFive) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuScreen));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  // Quitting at the menu must not stop for another key.
  EXPECT_EQ(session.text().find(kPause), std::string::npos);
}

TEST_F(MenuTest, OtherKeysPauseAndShowAFreshMenu) {
  // Byte 3 is Ctrl-C. With ISIG off it reaches the program as an ordinary key, unlike the SIGINT
  // sent in the break test.
  for (const char* key : {"4", "x", kEnter, "\x03"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    PtySession session = Start();
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(key);
    ASSERT_TRUE(session.WaitFor(std::string("\r\n\r\n") + kPause));
    session.Type("y");
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type("5");
    EXPECT_EQ(session.WaitForExit(), 0);
  }
}

TEST_F(MenuTest, FiveAtThePauseEndsTheProgram) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
  // A count of one shows that no second menu was drawn between the pause and the exit.
  EXPECT_EQ(Occurrences(session.text(), kMenuPrompt), 1);
}

TEST_F(MenuTest, FunctionKeyAtTheMenuPassesThePauseWithItsScanCode) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type(kF1);
  // The pause takes the key's second code, so a fresh menu follows without another key.
  ASSERT_TRUE(session.WaitFor(kPause));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// The key sends two codes: the first ends the pause, the second is left for the menu. It is no
// valid choice, so a second pause follows, and the 5 is typed there.
TEST_F(MenuTest, CursorKeyAtThePauseIsTheNextMenuChoice) {
  PtySession session = Start();
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type(kUp);
  // The next pass takes the scan code as its choice at once and pauses again.
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Type("5");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_F(MenuTest, BreakEndsTheProgramWithStatus255) {
  struct Case {
    const char* name;
    int signal_number;  // 0: the terminal's quit key instead
  };
  for (const Case& c : {Case{"SIGINT", SIGINT}, Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP},
                        Case{"SIGQUIT", SIGQUIT}, Case{"Ctrl-\\", 0}}) {
    SCOPED_TRACE(c.name);
    PtySession session = Start();
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    if (c.signal_number != 0) {
      session.Signal(c.signal_number);
    } else {
      session.Type("\x1c");
    }
    EXPECT_EQ(session.WaitForExit(), 255);
    // The terminal's echo is off, so the ^C must come from the program, and it is expected for
    // SIGTERM and SIGHUP as well.
    EXPECT_NE(session.text().find("Pick one -> ^C\r\n"), std::string::npos);
    EXPECT_EQ(session.text().find("Runtime error"), std::string::npos);
  }
}

TEST_F(MenuTest, TerminalModesAreRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* keys;
    int signal_number;
    int status;
  };
  for (const Case& c : {Case{"quit", "5", 0, 0}, Case{"quit at the pause", "x5", 0, 0},
                        Case{"break", "", SIGINT, 255}}) {
    SCOPED_TRACE(c.name);
    PtySession session = Start();
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    // Read only after the prompt has appeared; earlier, the program might not have switched modes
    // yet.
    const struct termios raw = session.ModesNow();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u) << "not in raw mode while running";
    session.Type(c.keys);
    if (c.signal_number != 0) session.Signal(c.signal_number);
    ASSERT_EQ(session.WaitForExit(), c.status);
    const struct termios after = session.ModesNow();
    const struct termios& before = session.modes_at_start();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    // Raw mode commonly changes VMIN and VTIME, which live in this array, so comparing the flags
    // alone would miss them.
    for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc " << i;
  }
}

TEST_F(MenuTest, TheShellPromptStartsOnALineOfItsOwnOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* keys;
    int signal_number;
    int status;
    const char* text_ends_with;  // what the screen shows last
  };
  // The first three endings include their line end. The runtime error row gives only the message's
  // full stop, and its line end is added below, making the expected tail ".\r\n".
  for (const Case& c : {Case{"quit", "5", 0, 0, "Pick one -> \r\n"},
                        Case{"quit at the pause", "x5", 0, 0, "\r\n\r\n<hit a key>\r\n"},
                        Case{"break", "", SIGINT, 255, "Pick one -> ^C\r\n"},
                        Case{"runtime error", "3B\rO\rabc\r", 0, 106, "."}}) {
    SCOPED_TRACE(c.name);
    PtySession session = Start();
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Type(c.keys);
    if (c.signal_number != 0) session.Signal(c.signal_number);
    ASSERT_EQ(session.WaitForExit(), c.status);
    // This text lacks the colour sequences: it ends in the line end, while output() goes on with
    // \x1b[39m.
    const std::string text = session.text();
    // One line end after the last text, and only one: nothing else on the screen changes.
    const std::string tail = std::string(c.text_ends_with) + (c.status == 106 ? "\r\n" : "");
    EXPECT_TRUE(text.ends_with(tail)) << ::testing::PrintToString(text);
    EXPECT_FALSE(text.ends_with("\r\n\r\n")) << ::testing::PrintToString(text);
    // The colour is put back after it, so that the prompt shows in the shell's own colour.
    EXPECT_TRUE(session.output().ends_with("\r\n\x1b[39m"))
        << ::testing::PrintToString(session.output());
  }
}

TEST_F(MenuTest, KeysTypedAheadAreKept) {
  PtySession session = Start();
  // Typed before the program has even drawn its menu.
  session.Type("x5");
  // Both keys must survive the switch to raw mode: x leads to the pause and 5 ends it. If pending
  // input were discarded there, the program would sit at the menu waiting.
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(Occurrences(session.text(), kMenuPrompt), 1);
}

TEST_F(MenuTest, TitleIsLightGreenAndTheMenuGreen) {
  if (!TmuxScreen::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxScreen screen(ProgramPath(), scratch_.path().string());
  ASSERT_TRUE(screen.WaitFor("Pick one ->"));  // tmux drops trailing spaces
  const std::string shown = screen.Capture(true);
  // tmux writes each cell's colour as it shows it: 92 is bright green, 32 green.
  EXPECT_NE(shown.find("\x1b[92mBeyond the Quarry Configuration Program"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\x1b[32m(1) Install"), std::string::npos) << shown;
  // Guards against the title's bright green running on into the menu lines.
  EXPECT_EQ(shown.find("\x1b[92m(1) Install"), std::string::npos) << shown;
  screen.Type("5");
}

}  // namespace
}  // namespace btq::testing
