/*
 * Drives a Console over a ScriptedTerminal, which plays back typed bytes and breaks and collects
 * what reaches the screen. The tests script input, call the console and compare the returned
 * values or the whole screen, byte for byte. Output may be held back until the next key read, so a
 * test that ends in a write reads one more key or shuts the console down before it looks. The
 * death tests run in a child process with the console set as stop handler and the screen mirrored
 * to stderr, where the exit status and the final screen are both matched.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "base/stop.h"
#include "support/death_test.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::Exactly;
using testing::ScriptedTerminal;

// What the console has shown once it waits for the next key; output goes out before every read.
std::string ShownAtNextKey(ScriptedTerminal& terminal, Console& console) {
  // The "." gives AskKey a key to return, as a script at its end would end the program; it is read
  // without echo, so it is not in the result. Call this with no scan code waiting, since AskKey
  // would then answer without reading a key.
  terminal.Type(".");
  console.AskKey();
  return terminal.screen();
}

// An empty text still gives its line end, and bytes that are control codes or not valid UTF-8
// (0xE4, 0x01, 0xFF) go out unchanged.
TEST(ConsoleTest, SayAndPrompt) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.Say("abc");
  console.Prompt("Name? -> ");
  console.Say("");
  console.Say("\xe4\x01\xff");
  EXPECT_EQ(ShownAtNextKey(terminal, console), "abc\r\nName? -> \r\n\xe4\x01\xff\r\n");
}

// The PC palette has blue at 1 and red at 4, the escape codes the other way round: colour 1 gives
// 34 and colour 4 gives 31. Colours 0 to 7 also carry 22, which turns bold off; 8 to 15 use the
// 90s, so 12 gives 91.
TEST(ConsoleTest, ColoursInPcOrder) {
  const char* const kSequences[16] = {
      "\x1b[22;30m", "\x1b[22;34m", "\x1b[22;32m", "\x1b[22;36m",  // black blue green cyan
      "\x1b[22;31m", "\x1b[22;35m", "\x1b[22;33m", "\x1b[22;37m",  // red magenta brown grey
      "\x1b[90m",    "\x1b[94m",    "\x1b[92m",    "\x1b[96m",     // the bright forms
      "\x1b[91m",    "\x1b[95m",    "\x1b[93m",    "\x1b[97m",
  };
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    // A new terminal for each colour, so that the screen holds one sequence alone.
    ScriptedTerminal terminal;
    Console console(terminal);
    console.SetColour(colour);
    EXPECT_EQ(ShownAtNextKey(terminal, console), kSequences[colour]);
  }
}

TEST(ConsoleTest, ClearScreen) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.ClearScreen();
  EXPECT_EQ(ShownAtNextKey(terminal, console), "\x1b[H\x1b[2J");
}

// Line ends stay CR LF here too. Shutdown adds neither a line end nor a colour reset, although
// "bye" leaves the cursor in the middle of a line.
TEST(ConsoleTest, NoEscapeSequencesWhenNotATerminal) {
  ScriptedTerminal terminal(/*is_terminal=*/false);
  Console console(terminal);
  console.ClearScreen();
  console.SetColour(10);
  console.Say("title");
  console.SetColour(2);
  console.Prompt("> ");
  EXPECT_EQ(ShownAtNextKey(terminal, console), "title\r\n> ");
  console.Shutdown("bye");
  EXPECT_EQ(terminal.screen(), "title\r\n> bye");
}

// Clearing and colours are separate abilities: the second row clears without colouring. The final
// reset (39) comes only where colours were shown, while the line end after "bye" comes in all
// three rows.
TEST(ConsoleTest, ATerminalThatDoesLessShowsTheSameText) {
  struct Row {
    const char* name;
    ScreenAbilities abilities;
    const char* shown;
  };
  const Row rows[] = {
      {"colours and clearing",
       {.colours = true, .clearing = true},
       "\x1b[H\x1b[2J\x1b[92mtitle\r\n\x1b[22;32m> bye\r\n\x1b[39m"},
      {"no colours (NO_COLOR)",
       {.colours = false, .clearing = true},
       "\x1b[H\x1b[2Jtitle\r\n> bye\r\n"},
      {"no cursor control (TERM=dumb)",
       {.colours = false, .clearing = false},
       "title\r\n> bye\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal(row.abilities);
    Console console(terminal);
    console.ClearScreen();
    console.SetColour(10);
    console.Say("title");
    console.SetColour(2);
    console.Prompt("> ");
    console.Shutdown("bye");
    // No key is read after Shutdown, so Shutdown itself has to bring all the output to the screen.
    EXPECT_EQ(terminal.screen(), row.shown);
  }
}

// The last words bring their own line end, so Shutdown adds no second one, and the colour reset
// comes after them.
TEST(ConsoleTest, StartAndShutdownTheTerminal) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.Start();
  EXPECT_TRUE(terminal.raw());
  console.SetColour(2);
  console.Say("a");
  console.Shutdown("end\r\n");
  EXPECT_FALSE(terminal.raw());
  // The colour goes back to the terminal's own foreground.
  EXPECT_EQ(terminal.screen(),
            "\x1b[22;32m"
            "a\r\nend\r\n\x1b[39m");
}

TEST(ConsoleTest, ShutdownEndsTheLineOnlyWhereTheCursorIsNotAtItsStart) {
  struct Row {
    const char* name;
    bool is_terminal;
    // A plain function pointer, so the lambdas in the rows cannot capture anything; they work on
    // the console passed in.
    void (*before)(Console&);
    const char* last_words;
    const char* shown;
  };
  const Row rows[] = {
      {"after a prompt", true, [](Console& c) { c.Prompt("<hit a key>"); }, "", "<hit a key>\r\n"},
      {"after a line", true, [](Console& c) { c.Say("done"); }, "", "done\r\n"},
      {"after an empty line", true, [](Console& c) { c.Say(""); }, "", "\r\n"},
      {"after a cleared screen", true, [](Console& c) { c.ClearScreen(); }, "", "\x1b[H\x1b[2J"},
      {"with nothing written", true, [](Console&) {}, "", ""},
      {"last words with their line end", true, [](Console& c) { c.Prompt("? -> "); }, "^C\r\n",
       "? -> ^C\r\n"},
      {"last words without one", true, [](Console& c) { c.Say("a"); }, "bye", "a\r\nbye\r\n"},
      {"not a terminal", false, [](Console& c) { c.Prompt("<hit a key>"); }, "", "<hit a key>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal(row.is_terminal);
    Console console(terminal);
    row.before(console);
    console.Shutdown(row.last_words);
    EXPECT_EQ(terminal.screen(), row.shown);
  }
}

TEST(ConsoleTest, AskLineEchoes) {
  ScriptedTerminal terminal;
  // The literal is split because "\x7fe" would be read as one longer hex escape. DEL takes back
  // the "z", which shows as a step back, a space over it and another step back.
  terminal.Type(
      "Pz\x7f"
      "ete\r");
  Console console(terminal);
  console.Prompt("> ");
  EXPECT_EQ(console.AskLine(), "Pete");
  EXPECT_EQ(ShownAtNextKey(terminal, console), "> Pz\b \bete\r\n");
}

// Byte 0x06 brings back the rest of the previous line, so the second line is "first" again with no
// letter typed.
TEST(ConsoleTest, AskLineKeepsTheBufferBetweenLines) {
  ScriptedTerminal terminal;
  terminal.Type("first\r\x06\r");
  Console console(terminal);
  EXPECT_EQ(console.AskLine(), "first");
  EXPECT_EQ(console.AskLine(), "first");
}

// A text of the settings file, kept in a DOS code page, and a path or a number, kept as typed,
// share the one line buffer, each taking back the other's characters in its own bytes.
TEST(ConsoleTest, LinesInACodePageAndAsTypedShareTheBuffer) {
  ScriptedTerminal terminal;
  terminal.Type("Caf\xc3\xa9\r\x06\r\x06\r1\x06\r");
  Console console(terminal);
  const DosCodePage* page = FindDosCodePage(437);
  EXPECT_EQ(console.AskLine(page), "Caf\x82");
  EXPECT_EQ(console.AskLine(), "Caf\xc3\xa9");
  EXPECT_EQ(console.AskLine(page), "Caf\x82");
  std::int32_t number = 0;
  // The typed "1" takes the place of the "C", and 0x06 recalls the buffer from the second
  // character on.
  EXPECT_EQ(console.AskNumber(&number), kInvalidNumber);  // "1af\xc3\xa9"
  // The screen gets the two UTF-8 bytes each time, also for the lines that keep the character as
  // the single byte 0x82.
  EXPECT_EQ(ShownAtNextKey(terminal, console),
            "Caf\xc3\xa9\r\nCaf\xc3\xa9\r\nCaf\xc3\xa9\r\n1af\xc3\xa9\r\n");
}

// LF, CR LF and CR each end one line. Were the LF after "two\r" taken as a line end of its own,
// the third call would return an empty line.
TEST(ConsoleTest, AskLineFromAPipe) {
  ScriptedTerminal terminal(/*is_terminal=*/false);
  terminal.Type("one\ntwo\r\nthree\r");
  Console console(terminal);
  EXPECT_EQ(console.AskLine(), "one");
  EXPECT_EQ(console.AskLine(), "two");
  EXPECT_EQ(console.AskLine(), "three");
}

// The empty line and the line of two spaces are passed over. From " 42 17" the number is 42, and
// the 17 goes with its line, so the next AskLine starts at "next".
TEST(ConsoleTest, AskNumberPassesOverBlankLinesAndDropsTheRest) {
  ScriptedTerminal terminal;
  terminal.Type("\r  \r 42 17\rnext\r");
  Console console(terminal);
  std::int32_t number = 0;
  EXPECT_EQ(console.AskNumber(&number), kIoOk);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(console.AskLine(), "next");
  EXPECT_EQ(ShownAtNextKey(terminal, console), "\r\n  \r\n 42 17\r\nnext\r\n");
}

// The caller's number is left untouched on failure: it is still 7.
TEST(ConsoleTest, AskNumberRejectsARunThatIsNoNumber) {
  ScriptedTerminal terminal;
  terminal.Type("abc\r");
  Console console(terminal);
  std::int32_t number = 7;
  EXPECT_EQ(console.AskNumber(&number), kInvalidNumber);
  EXPECT_EQ(number, 7);
}

TEST(ConsoleTest, AskKeyGivesCodesWithoutEcho) {
  ScriptedTerminal terminal;
  terminal.Type("a\x03\x1a");
  // The pause is the silence after Esc that tells a lone Esc from the start of a sequence.
  terminal.Type("\x1b").Pause();
  Console console(terminal);
  EXPECT_EQ(console.AskKey(), 'a');
  EXPECT_EQ(console.AskKey(), 3);  // Ctrl-C is an ordinary key
  EXPECT_EQ(console.AskKey(), 26);
  EXPECT_EQ(console.AskKey(), 27);
  EXPECT_EQ(terminal.screen(), "");
}

// ESC O P is F1, scan code 0x3B or 59; ESC [ B is the down arrow, 0x50 or 80.
TEST(ConsoleTest, AskKeyGivesZeroThenTheScanCode) {
  ScriptedTerminal terminal;
  terminal.Type("\x1bOP\x1b[B");
  Console console(terminal);
  EXPECT_EQ(console.AskKey(), 0);
  EXPECT_EQ(console.AskKey(), 59);
  EXPECT_EQ(console.AskKey(), 0);
  EXPECT_TRUE(terminal.script_done());
  // The scan code comes without another key: the input has ended.
  EXPECT_EQ(console.AskKey(), 80);
}

TEST(ConsoleTest, AskKeyGivesTheFirstByteOfAUtf8Character) {
  ScriptedTerminal terminal;
  // The literal is split so that neither "5" is taken as a further digit of the hex escape before
  // it.
  terminal.Type(
      "\xc3\xa9"
      "5\x1b"
      "5");
  Console console(terminal);
  EXPECT_EQ(console.AskKey(), 0xC3);
  EXPECT_EQ(console.AskKey(), '5');  // not the character's second byte
  // Alt-5: 0, then its scan code, and the input holds no other key.
  EXPECT_EQ(console.AskKey(), 0);
  // Alt-1 is 0x78 and the digits follow in order, so Alt-5 is 0x78 + 4.
  EXPECT_EQ(console.AskKey(), 0x7C);
  EXPECT_TRUE(terminal.script_done());
}

// Each up arrow leaves its scan code 72 waiting after the 0. Had a line read kept it, the AskKey
// after that line would give 72 instead of 0 or 'z'.
TEST(ConsoleTest, AWaitingScanCodeIsDroppedByTheNextLineRead) {
  ScriptedTerminal terminal;
  terminal.Type("\x1b[Ahi\r\x1b[A42\rz");
  Console console(terminal);
  EXPECT_EQ(console.AskKey(), 0);
  EXPECT_EQ(console.AskLine(), "hi");
  EXPECT_EQ(console.AskKey(), 0);
  std::int32_t number = 0;
  EXPECT_EQ(console.AskNumber(&number), kIoOk);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(console.AskKey(), 'z');
}

// The ways a break or the end of input ends the program: status 255 and "^C" on a line of its own,
// after whatever was shown before.
TEST(ConsoleDeathTest, BreakDuringAskKey) {
  // The break is scripted after the prompt because writing text would notice it too. It is met
  // before the "x", so AskKey does not return.
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr();
        Console console(terminal);
        SetStopHandler(&console);
        console.Prompt("Pick one -> ");
        terminal.Break().Type("x");
        console.AskKey();
      },
      ::testing::ExitedWithCode(255), Exactly("Pick one -> ^C\r\n"));
}

// The first AskKey returns the "a" and the second meets the break. As a colour was set, its reset
// follows the line end.
TEST(ConsoleDeathTest, BreakWhileWaitingForAKey) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr().Type("a").Break();
        Console console(terminal);
        SetStopHandler(&console);
        console.SetColour(2);
        console.AskKey();
        console.AskKey();
      },
      ::testing::ExitedWithCode(255), Exactly("\x1b[22;32m^C\r\n\x1b[39m"));
}

// The break is noticed before "two" is written, so none of that text appears.
TEST(ConsoleDeathTest, BreakDuringSay) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr();
        Console console(terminal);
        SetStopHandler(&console);
        console.Say("one");
        terminal.Break();
        console.Say("two");
      },
      ::testing::ExitedWithCode(255), Exactly("one\r\n^C\r\n"));
}

// The break is pending from the start, yet both sequences go out; Say is the first call to notice
// it, and "^C" stands in place of the title.
TEST(ConsoleDeathTest, ClearScreenAndSetColourDoNotNoticeABreak) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr().Break();
        Console console(terminal);
        SetStopHandler(&console);
        console.ClearScreen();
        console.SetColour(10);
        console.Say("title");
      },
      ::testing::ExitedWithCode(255), Exactly("\x1b[H\x1b[2J\x1b[92m^C\r\n\x1b[39m"));
}

// "a" is echoed, "b" is read but not shown, and "cd" is not reached.
TEST(ConsoleDeathTest, BreakDuringAskLine) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr().Type("ab").Break().Type("cd\r");
        Console console(terminal);
        SetStopHandler(&console);
        console.AskLine();
      },
      // The echo of the key read last is the next text written, which notices the break.
      ::testing::ExitedWithCode(255), Exactly("a^C\r\n"));
}

// Nothing is typed, so the read finds the end of input, which ends the program just as a break
// does.
TEST(ConsoleDeathTest, EndOfInputDuringAskKey) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr();
        Console console(terminal);
        SetStopHandler(&console);
        console.Prompt("<hit a key>");
        console.AskKey();
      },
      ::testing::ExitedWithCode(255), Exactly("<hit a key>^C\r\n"));
}

// The blank line is passed over and echoed. The "4" has no Enter behind it, so it is shown but not
// taken as a number.
TEST(ConsoleDeathTest, EndOfInputDuringAskNumber) {
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr().Type("\r4");
        Console console(terminal);
        SetStopHandler(&console);
        std::int32_t number = 0;
        console.AskNumber(&number);
      },
      ::testing::ExitedWithCode(255), Exactly("\r\n4^C\r\n"));
}

TEST(ConsoleDeathTest, GoesOutBeforeARuntimeErrorLine) {
  // Taken once, outside the statement, so that IoCheck and the expected line name the same place.
  const std::source_location where = std::source_location::current();
  EXPECT_EXIT(
      {
        ScriptedTerminal terminal;
        terminal.MirrorScreenToStderr();
        Console console(terminal);
        SetStopHandler(&console);
        console.SetColour(2);
        console.Prompt("Max turns? -> ");
        IoCheck(kInvalidNumber, where);
      },
      ::testing::ExitedWithCode(kInvalidNumber),
      Exactly("\x1b[22;32mMax turns? -> " + RuntimeErrorLine(kInvalidNumber, where) + "\x1b[39m"));
}

}  // namespace
// A stop that refuses what the system would have let through shows its reason, as a run from the
// command line words it, on a line of its own before the runtime-error line; a failure of the
// system keeps the bare line.
TEST(ConsoleDeathTest, ARefusalShowsItsReasonBeforeTheRuntimeErrorLine) {
  struct Row {
    const char* name;
    bool refusal;
    const char* shown;  // before the prompt's answer ends its line
    std::string screen;
  };
  // Built with the same empty location that StopWithRuntimeError gets below, or the two lines
  // would differ.
  const std::string runtime_error = RuntimeErrorLine(kPathNotFound, {});
  const Row rows[] = {
      {"a refusal after a prompt", true, "Path to VORN? -> D:VORN",
       "Path to VORN? -> D:VORN\r\nbtqcfg: D:VORN: relative\r\n" + runtime_error},
      {"a refusal at a line's start", true, "\r\n",
       "\r\nbtqcfg: D:VORN: relative\r\n" + runtime_error},
      {"a failure of the system", false, "\r\n", "\r\n" + runtime_error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row runs in a child process of its own, so a noted reason or a stop handler does not
    // carry over to the next.
    EXPECT_EXIT(
        {
          ScriptedTerminal terminal;
          terminal.MirrorScreenToStderr();
          Console console(terminal);
          SetStopHandler(&console);
          console.Prompt(row.shown);
          if (row.refusal) {
            // The reason gets a line end before it only where the cursor is not at a line's start:
            // after the path prompt, but not after "\r\n".
            NoteRefusal(kPathNotFound, "D:VORN", "relative");
          } else {
            // Same arguments as the refusal, so the missing reason line comes from the kind of
            // note alone.
            NoteFailure(kPathNotFound, "D:VORN", "relative");
          }
          StopWithRuntimeError(kPathNotFound, {});
        },
        ::testing::ExitedWithCode(kPathNotFound), Exactly(row.screen));
  }
}

}  // namespace btq
