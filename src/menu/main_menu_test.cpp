/*
 * Plays typed keys to the menu and compares the exit status and the whole screen with what is
 * expected. MainMenu never returns, so each run takes place in the child process of a death test.
 * RunMenu feeds the keys through a ScriptedTerminal and mirrors the screen to standard error,
 * where EXPECT_EXIT can read it.
 */
#include "menu/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "base/stop.h"
#include "files/file_system.h"
#include "support/death_test.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::Exactly;
using testing::ScriptedTerminal;

// The screen of one pass up to the wait for the choice.
const std::string kMenu =
    "\x1b[H\x1b[2J"
    "\x1b[92m"
    "\r\n"
    "Beyond the Quarry Configuration Program\r\n"
    "\r\n"
    "\x1b[22;32m"
    "(1) Install\r\n"
    "(2) Uninstall\r\n"
    "(3) Configure\r\n"
    "(5) Quit\r\n"
    "\r\n"
    "Pick one -> ";
const std::string kAfterChoice = "\r\n";
const std::string kPause = "\r\n<hit a key>";
// Shown when the input ends, which gives status 255. At the menu it follows the prompt directly,
// with no kAfterChoice between.
const std::string kBreakOff = "^C\r\n";
const std::string kColourReset = "\x1b[39m";  // the terminal's own colour again at the end
// Quitting at the pause ends its line, so that the shell's prompt starts on a line of its own.
const std::string kPauseQuit = kPause + "\r\n";

// Runs the menu on the typed keys; the child shows the screen on standard error.
void RunMenu(const std::string& typed, bool is_terminal = true) {
  ScriptedTerminal terminal(is_terminal);
  terminal.MirrorScreenToStderr().Type(typed);
  Console console(terminal);
  // MainMenu does not return, so the console outlives every use the stop handler makes of it.
  SetStopHandler(&console);
  Program program{console, SystemFileSystem(), {}, {}};
  MainMenu(program);
}

struct Row {
  const char* name;
  std::string typed;
  int status;
  std::string screen;
};

// The menu and the pause take keys in turn, and a special key counts as two. With x, cursor up and
// 5, the menu takes x, the pause the key's first half, the second menu its scan code, and the
// second pause the 5, which quits. The Ctrl-C literal is split because "\x035" would be read as
// one hex escape.
const Row kRows[] = {
    {"5 at the menu quits at once", "5", 0, kMenu + kAfterChoice + kColourReset},
    {"another key leads to the pause", "x5", 0, kMenu + kAfterChoice + kPauseQuit + kColourReset},
    {"4 is no choice", "45", 0, kMenu + kAfterChoice + kPauseQuit + kColourReset},
    {"Enter is no choice", "\r5", 0, kMenu + kAfterChoice + kPauseQuit + kColourReset},
    {"Ctrl-C is an ordinary key",
     "\x03\x03"
     "5",
     0, kMenu + kAfterChoice + kPause + kMenu + kAfterChoice + kColourReset},
    {"a key but 5 at the pause gives a fresh menu", "xy5", 0,
     kMenu + kAfterChoice + kPause + kMenu + kAfterChoice + kColourReset},
    {"a function key at the menu: the pause takes its scan code",
     "\x1bOP"
     "5",
     0, kMenu + kAfterChoice + kPause + kMenu + kAfterChoice + kColourReset},
    {"a cursor key at the pause: the next menu takes its scan code",
     "x\x1b[A"
     "5",
     0, kMenu + kAfterChoice + kPause + kMenu + kAfterChoice + kPauseQuit + kColourReset},
    {"end of input at the pause", "x", 255,
     kMenu + kAfterChoice + kPause + kBreakOff + kColourReset},
    {"end of input at the menu", "", 255, kMenu + kBreakOff + kColourReset},
};

TEST(MainMenuDeathTest, Passes) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(RunMenu(row.typed), ::testing::ExitedWithCode(row.status), Exactly(row.screen));
  }
}

// The newline after x is a key too: the pause takes it, a second menu follows, and 5 quits there.
// Clearing, colours and the final colour reset are all absent.
TEST(MainMenuDeathTest, NoEscapeSequencesWhenNotATerminal) {
  EXPECT_EXIT(
      RunMenu("x\n5", /*is_terminal=*/false), ::testing::ExitedWithCode(0),
      Exactly("\r\nBeyond the Quarry Configuration Program\r\n\r\n(1) Install\r\n(2) Uninstall\r\n"
              "(3) Configure\r\n(5) Quit\r\n\r\nPick one -> \r\n\r\n<hit a key>"
              "\r\nBeyond the Quarry Configuration Program\r\n\r\n(1) Install\r\n(2) Uninstall\r\n"
              "(3) Configure\r\n(5) Quit\r\n\r\nPick one -> \r\n"));
}

}  // namespace
}  // namespace btq
