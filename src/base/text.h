#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace btq {

// A text of the program: at most 255 eight-bit characters, kept as they are.
using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 255;

// How many bytes the character at the start of `bytes` (which is not empty) takes in an encoding
// of characters: the terminal's, as the screen shows the bytes, or the code page names are in.
using CharacterLength = std::size_t (*)(std::string_view bytes);

// The first 255 characters of `s`.
inline Text CutText(std::string_view s) { return Text(s.substr(0, kMaxTextLength)); }

// Joins texts the way the program stores them: the result is cut to 255 characters.
inline Text JoinText(std::string_view a, std::string_view b) {
  Text joined(a);
  joined.append(b);
  return CutText(joined);
}

// `text` in single quotes, as a message names a value it was given.
inline std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
}

}  // namespace btq
