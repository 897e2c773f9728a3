#pragma once

#include <cstddef>
#include <string_view>

namespace btq {

// A character of the program's texts as a JSON string holds it: in UTF-8, which JSON is.
struct JsonCharacter {
  std::size_t length = 0;  // its bytes in the text; 0 where the bytes make no character
  char utf8[4] = {};
  std::size_t utf8_size = 0;
};

// The character at the start of `text`, whose first byte is above 127. On Linux, where names are
// the host's bytes and the settings' texts are turned into UTF-8 before, a well-formed UTF-8
// character as it is; on Windows a character of the program's code page (a two-byte one whole,
// whatever its second byte), turned into UTF-8. The build picks the file that defines it.
JsonCharacter JsonCharacterAt(std::string_view text);

}  // namespace btq
