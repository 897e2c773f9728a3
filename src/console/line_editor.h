#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"
#include "console/key.h"
#include "console/utf8.h"

namespace btq {

// The editing of a typed line, kept apart from the terminal so that it can be driven by keys.
//
// The line holds at most 126 bytes. A character is one byte, or the bytes that the screen shows
// as one character: a well-formed UTF-8 character (see utf8.h) unless the editor is given
// another measure, such as a code page's. Printable characters are
// added at the end when they fit whole; Backspace or Ctrl-S removes the last one, Esc or Ctrl-A
// all of them, each with one "\b \b"; Enter ends the line. The line buffer outlives the line: it
// holds the previous line and, over it, what was typed in this one, erased characters included,
// so Ctrl-D takes back the character stored at the current position and Ctrl-F all of them up to
// the farthest position ever filled or the next control character (such as the end of the
// previous line). Every other control key and every key without a character code is ignored.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLineLength = 126;  // in bytes

  explicit LineEditor(CharacterLength character_length = Utf8CharacterLength)
      : character_length_(character_length) {}

  // Applies one key to the line and appends what the screen must show to `*echo`. Returns true
  // when the key ended the line; the line is then taken with TakeLine.
  bool Apply(Key key, std::string* echo);

  // The finished line without its end; the next key starts a new line over the same buffer.
  Text TakeLine();

 private:
  bool RecallOne(std::string* echo);
  void EraseOne(std::string* echo);
  void Store(std::string_view character, std::string* echo);

  CharacterLength character_length_;
  std::array<char, kMaxLineLength + 1> buffer_{};
  std::size_t length_ = 0;
  std::size_t filled_ = 0;  // the farthest position ever stored
};

}  // namespace btq
