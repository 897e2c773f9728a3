#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/dos_code_page.h"
#include "base/text.h"
#include "console/key.h"
#include "console/utf8.h"

namespace btq {

// The editing of a typed line, kept apart from the terminal so that it can be driven by keys.
//
// A character is one byte, or the bytes that the screen shows as one character: a well-formed
// UTF-8 character (see utf8.h) unless the editor is given another measure, such as a code page's.
// A line keeps its characters as the screen shows them, or each as its one byte in a DOS code
// page (KeepLinesIn), where a character the page has not is none; it holds at most 126 of the
// bytes it keeps. Printable characters are added at the end when they fit whole; Backspace or
// Ctrl-S removes the last one, Esc or Ctrl-A all of them, each with one "\b \b"; Enter ends the
// line.
//
// One line buffer of characters serves every line, whatever it keeps them in: it holds the
// previous line and, over it, what was typed in this one, erased characters included, a
// character at each position. Ctrl-D takes back the character stored at the current position and
// Ctrl-F all of them, up to the farthest position ever filled, the next control character (such
// as the end of the previous line), a character this line cannot keep, or one that no longer fits.
// Every other control key and every key without a character code is ignored.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLineLength = 126;  // in the bytes a line keeps

  explicit LineEditor(CharacterLength character_length = Utf8CharacterLength)
      : character_length_(character_length) {}

  // How the lines from now on keep their characters: as the screen shows them (nullptr), or in
  // the DOS code page `page`. Called between lines.
  void KeepLinesIn(const DosCodePage* page) { page_ = page; }

  // Applies one key to the line and appends what the screen must show to `*echo`. Returns true
  // when the key ended the line; the line is then taken with TakeLine.
  bool Apply(Key key, std::string* echo);

  // The finished line without its end, in the bytes it keeps; the next key starts a new line over
  // the same buffer.
  Text TakeLine();

 private:
  // A character of the buffer: as the screen shows it, and as the line that stored it keeps it.
  struct Character {
    std::array<char, 4> shown{};
    std::uint8_t shown_size = 0;
    std::array<char, 4> kept{};
    std::uint8_t kept_size = 0;

    std::string_view Shown() const { return {shown.data(), shown_size}; }
    std::string_view Kept() const { return {kept.data(), kept_size}; }
  };

  // The character shown as `shown` as this line keeps it; false when it keeps no such character.
  bool Keep(std::string_view shown, Character* character) const;
  bool JoinsTheLastCharacters(std::string_view bytes, std::size_t recalled, std::string* echo);
  void Store(const Character& character, std::string* echo);
  bool RecallOne(std::string* echo);
  void EraseOne(std::string* echo);

  CharacterLength character_length_;
  const DosCodePage* page_ = nullptr;
  // Each character takes at least one byte, and Enter one place after the line.
  std::array<Character, kMaxLineLength + 1> buffer_{};
  std::size_t length_ = 0;  // the characters of this line
  std::size_t bytes_ = 0;   // the bytes they keep
  std::size_t filled_ = 0;  // the farthest position ever stored
};

}  // namespace btq
