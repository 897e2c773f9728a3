/*
 * Carries the menu's text and keys between the program and the terminal, and turns a break into a
 * stop. Normal output goes through Write, which looks for a pending break before handing the text
 * to WriteToTerminal; that one only writes and notes whether the cursor is at a line start. Keys
 * come through NextKey, either into the shared line editor or out through AskKey. Start enters raw
 * mode and Shutdown leaves it after the last words.
 */
#include "console/console.h"

#include "base/stop.h"
#include "console/number_reader.h"

namespace btq {

Console::Console(Terminal& terminal) : terminal_(terminal), editor_(terminal.Characters()) {}

void Console::Start() { terminal_.EnterRawMode(); }

void Console::Shutdown(std::string_view last_words) {
  if (const std::optional<FailureNote> failure = FailureOfThisStop(); failure && failure->refusal) {
    // In a run from the command line's words, which nothing else would show: the screen is the
    // menu's only output.
    if (!at_line_start_) WriteToTerminal("\r\n");
    struct TerminalSink final : PieceSink {
      explicit TerminalSink(Console& screen) : console(screen) {}
      void Write(std::string_view piece) override { console.WriteToTerminal(piece); }
      Console& console;
    } screen(*this);
    WriteFailureLine(screen, failure->path, failure->cause);
    WriteToTerminal("\r\n");
  }
  // Not Write, which would answer a pending break by starting another stop in the middle of this
  // one.
  WriteToTerminal(last_words);
  // So that the shell's prompt does not follow "<hit a key>" on the same line.
  if (!at_line_start_ && terminal_.OutputIsTerminal()) WriteToTerminal("\r\n");
  if (colour_set_) terminal_.ResetForeground();
  terminal_.LeaveRawMode();
}

void Console::ClearScreen() {
  if (!terminal_.Abilities().clearing) return;
  terminal_.ClearScreen();
  at_line_start_ = true;
}

void Console::SetColour(int colour) {
  if (!terminal_.Abilities().colours) return;
  // Keeps the low four bits, so 20 becomes 4.
  terminal_.SetForeground(colour & 15);
  colour_set_ = true;
}

void Console::Write(std::string_view text) {
  if (terminal_.BreakPending()) BreakOff();
  WriteToTerminal(text);
}

void Console::WriteToTerminal(std::string_view text) {
  // back() on an empty view is undefined, and writing nothing leaves the cursor where it was.
  if (text.empty()) return;
  terminal_.Write(text);
  at_line_start_ = text.back() == '\n';
}

void Console::Say(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Console::Prompt(std::string_view text) { Write(text); }

void Console::BreakOff() {
  terminal_.DiscardInput();
  StopProgram(kBreakExitStatus, "^C\r\n");
}

Key Console::NextKey() {
  std::optional<Key> key = terminal_.ReadKey();
  if (!key) BreakOff();
  // Relies on BreakOff not returning, as key is empty in that case.
  return *key;
}

Text Console::ReadEditedLine(const DosCodePage* page) {
  // A scan code left by AskKey belongs to an earlier question and must not answer the next AskKey.
  waiting_scan_code_.reset();
  editor_.KeepLinesIn(page);
  std::string echo;
  for (;;) {
    echo.clear();
    const bool done = editor_.Apply(NextKey(), &echo);
    Write(echo);
    if (done) return editor_.TakeLine();
  }
}

Text Console::AskLine() { return ReadEditedLine(nullptr); }

Text Console::AskLine(const DosCodePage* page) { return ReadEditedLine(page); }

// Reads on, without a message, past lines in which FindNumberRun finds nothing. A run that does
// not parse returns kInvalidNumber and leaves *number untouched.
IoError Console::AskNumber(std::int32_t* number) {
  for (;;) {
    const Text line = ReadEditedLine(nullptr);
    std::optional<std::string_view> run = FindNumberRun(line);
    if (!run) continue;
    std::optional<std::int32_t> value = ParseNumber(*run);
    if (!value) return kInvalidNumber;
    *number = *value;
    return kIoOk;
  }
}

// A key with code 0 takes two calls: with scan code 72, the first returns 0 and the next 72,
// without reading the terminal again.
std::uint8_t Console::AskKey() {
  if (terminal_.BreakPending()) BreakOff();
  if (waiting_scan_code_) {
    const std::uint8_t scan_code = *waiting_scan_code_;
    waiting_scan_code_.reset();
    return scan_code;
  }
  const Key key = NextKey();
  if (key.code == 0) waiting_scan_code_ = key.scan;
  return key.code;
}

}  // namespace btq
