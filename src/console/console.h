#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/dos_code_page.h"
#include "base/io_error.h"
#include "base/stop.h"
#include "base/text.h"
#include "console/key.h"
#include "console/line_editor.h"
#include "console/terminal.h"

namespace btq {

// The program's screen and keyboard, over the platform's terminal, which shows the output at the
// latest before the next key is read. A break (Ctrl-Break) is noticed at the next key read or the
// next text written, and ends the program with "^C" and exit status 255.
class Console final : public StopHandler {
 public:
  explicit Console(Terminal& terminal);

  // Takes over the terminal for the run; the stop path gives it back.
  void Start();
  // Writes `last_words`, ends the line on a terminal if the cursor is not at the start of one,
  // resets the colour and gives the terminal back in the modes it was found in. Used only on
  // the way out of the program.
  void Shutdown(std::string_view last_words) override;

  // Fills the screen with spaces in the current colours and homes the cursor; nothing on a
  // screen that cannot be cleared (Terminal::Abilities).
  void ClearScreen();
  // Sets the foreground to a PC palette colour, 0 to 15; the background stays as it is. Nothing
  // on a screen without colours, or asked to show none.
  void SetColour(int colour);
  // Writes the text and a line end.
  void Say(std::string_view text);
  // Writes the text and leaves the cursor behind it.
  void Prompt(std::string_view text);

  // Reads one edited line (see LineEditor), echoing it; returns it without its end.
  Text AskLine();
  // The same for a text kept in the DOS code page `page` (AskLine when it is nullptr): each
  // character, typed or taken back, is kept as its byte in the page and shown as the terminal
  // shows it; a key whose character the page has not is no character, which the line ignores.
  Text AskLine(const DosCodePage* page);
  // Reads a whole number, passing over blank lines; kInvalidNumber for a run that is not one.
  IoError AskNumber(std::int32_t* number);
  // Waits for one key without echo. A key without a character code gives 0 now and its scan
  // code at the next call; a character of several bytes gives its first byte.
  std::uint8_t AskKey();

 private:
  void Write(std::string_view text);
  void WriteToTerminal(std::string_view text);
  Key NextKey();
  Text ReadEditedLine(const DosCodePage* page);
  [[noreturn]] void BreakOff();

  Terminal& terminal_;
  // The one line buffer of every line, whatever it keeps its characters in.
  LineEditor editor_;
  std::optional<std::uint8_t> waiting_scan_code_;
  bool colour_set_ = false;
  // Whether the cursor stands at the start of a line: the shell leaves it there, and so do a
  // line end and a cleared screen.
  bool at_line_start_ = true;
};

}  // namespace btq
