// Fuzz target: the key decoder and the line editor on arbitrary byte streams.
//
// Input: one byte of flags (bit 0: the input is a pipe rather than a terminal), one byte whose
// bits choose, call by call, between reading a line and reading a key, then the bytes typed. In
// the typed bytes, 0xFF and an even byte stand for a pause (the wait after Esc runs out), 0xFF
// and an odd byte for a plain 0xFF. Lone Esc, Alt keys, cut-off and unknown sequences, UTF-8
// and broken UTF-8, control keys and recall keys all come up.
//
// The decoder, on its own: every key is a character or a known PC scan code, and no byte is lost
// that is not part of an escape sequence: what a key took from the input is either the key's
// own character, or begins with Esc, and in it a control byte, DEL or an eight-bit byte only
// stands right behind an Esc (an Alt key), and after a pause only a new Esc or the key's own
// character follows.
//
// The console: a line read holds at most 126 bytes, none below space, and is exactly what its
// echo on a UTF-8 screen shows, where each "\b \b" takes back one character; a key without a
// character code hands over a known scan code at the next key read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "fuzz_check.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

constexpr std::uint8_t kPauseMark = 0xFF;
constexpr char kEsc = '\x1b';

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
}

// Ends whatever is under way: a pause cuts off a sequence, Esc clears a line that is full,
// and the line "0" ends every kind of read.
void ScriptTheEnd(testing::ScriptedTerminal& terminal) {
  terminal.Pause().Type("\x1b").Pause().Type("0\r");
}

// The length of the character at the start of `text` on a UTF-8 screen: that of a well-formed
// sequence (the shortest form of a code point up to U+10FFFF, not a surrogate), or one byte.
std::size_t GlyphLength(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const std::size_t length = lead >= 0xF8   ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
  if (length == 1 || text.size() < length) return 1;
  std::uint32_t code_point = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if ((byte & 0xC0) != 0x80) return 1;
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  constexpr std::uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kLowest[length] || code_point > 0x10FFFF) return 1;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 1;
  return length;
}

// The line as the screen shows it: the echo, with each "\b \b" taking back one character.
std::string Shown(std::string_view echo) {
  std::string shown;
  for (std::size_t i = 0; i < echo.size(); ++i) {
    if (echo.substr(i, 3) == "\b \b") {
      FUZZ_CHECK(!shown.empty());
      std::size_t last = 0;
      for (std::size_t at = 0; at < shown.size();
           at += GlyphLength(std::string_view(shown).substr(at))) {
        last = at;
      }
      shown.resize(last);
      i += 2;
    } else {
      shown.push_back(echo[i]);
    }
  }
  return shown;
}

// The PC's codes of keys without a character: cursor, editing and function keys, plain and with
// Shift, Ctrl or Alt, Alt with a character key, Ctrl-@, and the unknown key.
bool IsKnownScanCode(std::uint8_t code) {
  constexpr std::uint8_t kRanges[][2] = {
      {0x01, 0x01}, {0x03, 0x03}, {0x0E, 0x1C}, {0x1E, 0x29}, {0x2B, 0x35}, {0x3B, 0x44},
      {0x47, 0x49}, {0x4B, 0x4D}, {0x4F, 0x71}, {0x73, 0x8D}, {0x8F, 0x8F}, {0x91, 0x94},
      {0x97, 0x99}, {0x9B, 0x9B}, {0x9D, 0x9D}, {0x9F, 0xA3}, {0xA5, 0xA5}, {0xFF, 0xFF},
  };
  for (const auto& range : kRanges) {
    if (code >= range[0] && code <= range[1]) return true;
  }
  return false;
}

bool IsSequenceByte(char c) { return c == kEsc || (c >= 0x20 && c <= 0x7E); }

// The bytes a terminal gives the decoder, recorded with the pauses that the decoder ran into.
class RecordedBytes final : public ByteSource {
 public:
  explicit RecordedBytes(testing::ScriptedTerminal& terminal) : terminal_(terminal) {}

  Input ReadByte(std::uint8_t* byte, int timeout_ms) override {
    const Input input = terminal_.ReadByte(byte, timeout_ms);
    if (input == Input::kByte) bytes_.push_back(static_cast<char>(*byte));
    if (input == Input::kTimeout) pauses_.push_back(bytes_.size());
    return input;
  }
  bool InputIsTerminal() const override { return terminal_.InputIsTerminal(); }

  const std::string& bytes() const { return bytes_; }
  // Where the decoder last ran into a pause after `before` bytes and before the last of `upto`.
  bool PausedBetween(std::size_t before, std::size_t upto, std::size_t* at) const {
    bool found = false;
    for (std::size_t pause : pauses_) {
      if (pause > before && pause < upto) {
        *at = pause;
        found = true;
      }
    }
    return found;
  }

 private:
  testing::ScriptedTerminal& terminal_;
  std::string bytes_;
  std::vector<std::size_t> pauses_;
};

// Checks what one key took from the input: `taken` is bytes()[from, to).
void CheckTaken(const RecordedBytes& recorded, std::size_t from, std::size_t to, const Key& key) {
  std::string_view taken = std::string_view(recorded.bytes()).substr(from, to - from);
  FUZZ_CHECK(!taken.empty());
  const std::string character = key.code != 0 ? key.Character() : std::string();
  const bool from_del = key.code == kBackspaceCode && taken.back() == '\x7f';
  const bool from_nul = key == Key{0, scan::kCtrlAt} && taken.back() == '\0';
  const bool own_at_end =
      (!character.empty() && taken.ends_with(character)) || from_del || from_nul;
  if (taken.front() != kEsc) {
    // No Esc: the key is exactly what was typed.
    FUZZ_CHECK(own_at_end);
    FUZZ_CHECK(taken.size() == (from_del || from_nul ? 1 : character.size()));
    return;
  }
  // A dropped sequence may come before the key itself; a control byte, DEL or a character of
  // its own that cut the sequence off is the key.
  const std::size_t own = from_del || from_nul ? 1 : character.size();
  const bool cut_off_by_the_key =
      own_at_end && taken.size() > own && (own > 1 || !IsSequenceByte(taken.back()));
  std::string_view sequences = taken;
  if (cut_off_by_the_key) sequences.remove_suffix(own);
  std::size_t pause = 0;
  if (recorded.PausedBetween(from, to, &pause)) {
    const std::string_view after = taken.substr(pause - from);
    if (after.front() != kEsc) {
      // After a pause, only the key itself.
      FUZZ_CHECK(own_at_end && after.size() == own);
      sequences = taken.substr(0, pause - from);
    }
  }
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    if (IsSequenceByte(sequences[i])) continue;
    // Alt with a control key or a character of its own: right behind an Esc.
    FUZZ_CHECK(i > 0 && sequences[i - 1] == kEsc);
    const std::size_t length = GlyphLength(sequences.substr(i));
    i += length - 1;
  }
}

void FuzzTheDecoder(std::string_view typed, bool from_pipe) {
  testing::ScriptedTerminal terminal(!from_pipe);
  Script(terminal, typed);
  RecordedBytes recorded(terminal);
  KeyReader reader(recorded);
  std::size_t taken_before = 0;
  while (std::optional<Key> key = reader.Next()) {
    if (key->code == 0) FUZZ_CHECK(IsKnownScanCode(key->scan));
    FUZZ_CHECK(key->more_count <= 3);
    if (key->more_count > 0) {
      const std::string character = key->Character();
      FUZZ_CHECK(GlyphLength(character) == character.size());
    }
    const std::size_t taken = recorded.bytes().size() - reader.BytesHeld();
    // From a pipe, LF becomes Enter and CR LF is one Enter: the bytes differ from the keys.
    if (!from_pipe) CheckTaken(recorded, taken_before, taken, *key);
    taken_before = taken;
  }
  if (terminal.BreakPending()) return;
  // At the end of input nothing is held back, and what no key took is a cut-off sequence.
  FUZZ_CHECK(reader.BytesHeld() == 0);
  if (from_pipe) return;
  const std::string_view rest = std::string_view(recorded.bytes()).substr(taken_before);
  if (rest.empty()) return;
  FUZZ_CHECK(rest.front() == kEsc);
  for (char c : rest) FUZZ_CHECK(IsSequenceByte(c));
}

void FuzzTheConsole(std::string_view typed, bool from_pipe, unsigned pattern) {
  testing::ScriptedTerminal terminal(!from_pipe);
  Script(terminal, typed);
  ScriptTheEnd(terminal);
  Console console(terminal);
  bool scan_code_due = false;
  for (unsigned call = 0; !terminal.script_done(); ++call) {
    const bool ask_key = ((pattern >> (call % 8)) & 1) != 0;
    const std::size_t screen_before = terminal.screen().size();
    std::uint8_t code = 0;
    Text line;
    if (ask_key) {
      code = console.AskKey();
    } else {
      line = console.AskLine();
    }
    std::string_view shown = std::string_view(terminal.screen()).substr(screen_before);

    if (ask_key) {
      if (scan_code_due) FUZZ_CHECK(IsKnownScanCode(code));
      scan_code_due = !scan_code_due && code == 0;
      FUZZ_CHECK(shown.empty());  // a key read echoes nothing
      continue;
    }
    scan_code_due = false;  // a line read drops a waiting scan code
    FUZZ_CHECK(line.size() <= LineEditor::kMaxLineLength);
    for (char c : line) FUZZ_CHECK(static_cast<std::uint8_t>(c) >= 32);
    // The echo of the line, then that of its Enter.
    FUZZ_CHECK(shown.size() >= 2 && shown.substr(shown.size() - 2) == "\r\n");
    shown.remove_suffix(2);
    FUZZ_CHECK(Shown(shown) == line);
  }
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool from_pipe = (data[0] & 1) != 0;
  const unsigned pattern = data[1];
  const std::string_view typed(reinterpret_cast<const char*>(data + 2), size - 2);
  btq::FuzzTheDecoder(typed, from_pipe);
  btq::FuzzTheConsole(typed, from_pipe, pattern);
  return 0;
}
