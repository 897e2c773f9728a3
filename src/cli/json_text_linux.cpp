/*
 * Takes one well-formed UTF-8 character from the start of the text, its bytes unchanged.
 */
#include <algorithm>

#include "cli/json_text.h"
#include "console/utf8.h"

namespace btq {

JsonCharacter JsonCharacterAt(std::string_view text) {
  JsonCharacter character;
  const std::size_t length = Utf8CharacterLength(text);
  // Returned with length 0, meaning no character.
  if (length < 2) return character;
  std::copy_n(text.data(), length, character.utf8);
  character.length = character.utf8_size = length;
  return character;
}

}  // namespace btq
