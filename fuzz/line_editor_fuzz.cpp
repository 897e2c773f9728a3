// Fuzz target: the key decoder and the line editor on arbitrary byte streams.
//
// Input: one byte of flags (bit 0: the input is a pipe rather than a terminal), one byte whose
// bits choose, call by call, between reading a line and reading a key, then the bytes typed. In
// the typed bytes, 0xFF and an even byte stand for a pause (the wait after Esc runs out), 0xFF
// and an odd byte for a plain 0xFF. Lone Esc, cut-off and unknown sequences, control keys and
// recall keys all come up. A line read must hold at most 126 characters, none below space, and
// be exactly what its echo on the screen shows; a key without a character code must hand over
// a known scan code at the next key read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_check.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

constexpr std::uint8_t kPauseMark = 0xFF;

void Script(testing::ScriptedTerminal& terminal, std::string_view typed) {
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (static_cast<std::uint8_t>(typed[i]) == kPauseMark && i + 1 < typed.size()) {
      ++i;
      if (static_cast<std::uint8_t>(typed[i]) % 2 == 0) {
        terminal.Pause();
      } else {
        terminal.Type("\xff");
      }
      continue;
    }
    terminal.Type(typed.substr(i, 1));
  }
  // Ends whatever is under way: a pause cuts off a sequence, Esc clears a line that is full,
  // and the line "0" ends every kind of read.
  terminal.Pause().Type("\x1b").Pause().Type("0\r");
}

// The line as the screen shows it: the echo, with each "\b \b" taking back one character.
std::string Shown(std::string_view echo) {
  std::string shown;
  for (std::size_t i = 0; i < echo.size(); ++i) {
    if (echo.substr(i, 3) == "\b \b") {
      FUZZ_CHECK(!shown.empty());
      shown.pop_back();
      i += 2;
    } else {
      shown.push_back(echo[i]);
    }
  }
  return shown;
}

bool IsKnownScanCode(std::uint8_t code) {
  return code == 3 || code == 15 || (code >= 59 && code <= 68) || (code >= 71 && code <= 83) ||
         code == 133 || code == 134;
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool from_pipe = (data[0] & 1) != 0;
  const unsigned pattern = data[1];
  btq::testing::ScriptedTerminal terminal(!from_pipe);
  btq::Script(terminal, std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  btq::Console console(terminal);
  bool scan_code_due = false;
  for (unsigned call = 0; !terminal.script_done(); ++call) {
    const bool ask_key = ((pattern >> (call % 8)) & 1) != 0;
    const std::size_t screen_before = terminal.screen().size();
    std::uint8_t code = 0;
    btq::Text line;
    if (ask_key) {
      code = console.AskKey();
    } else {
      line = console.AskLine();
    }
    std::string_view shown = std::string_view(terminal.screen()).substr(screen_before);

    if (ask_key) {
      if (scan_code_due) FUZZ_CHECK(btq::IsKnownScanCode(code));
      scan_code_due = !scan_code_due && code == 0;
      FUZZ_CHECK(shown.empty());  // a key read echoes nothing
      continue;
    }
    scan_code_due = false;  // a line read drops a waiting scan code
    FUZZ_CHECK(line.size() <= btq::LineEditor::kMaxLineLength);
    for (char c : line) FUZZ_CHECK(static_cast<std::uint8_t>(c) >= 32);
    // The echo of the line, then that of its Enter.
    FUZZ_CHECK(shown.size() >= 2 && shown.substr(shown.size() - 2) == "\r\n");
    shown.remove_suffix(2);
    FUZZ_CHECK(btq::Shown(shown) == line);
  }
  return 0;
}
