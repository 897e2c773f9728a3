/*
 * Turns one character of the program's code page into UTF-8 by way of UTF-16. The sizes are set
 * only at the end, so every failed decoding returns length 0.
 */
#include <windows.h>

#include "base/code_page_win32.h"
#include "cli/json_text.h"
#include "console/utf8.h"

namespace btq {

// In a buffer of its own, without asking for memory: the stop path writes its object through it.
JsonCharacter JsonCharacterAt(std::string_view text) {
  JsonCharacter character;
  const unsigned code_page = ProgramCodePage();
  const std::size_t length =
      code_page == CP_UTF8 ? Utf8CharacterLength(text) : CharacterLengthInPage(text, code_page);
  // Two units hold any one code point, as a surrogate pair at most.
  wchar_t wide[2];
  const int size = static_cast<int>(length);
  // A length of 0 makes this call fail too, which ends in the empty result.
  int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide, 2);
  // A few pages take no flags at all.
  if (units == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    units = MultiByteToWideChar(code_page, 0, text.data(), size, wide, 2);
  }
  char32_t c = 0;
  // A surrogate on its own is no character and has no UTF-8 form.
  if (units == 1 && !IS_HIGH_SURROGATE(wide[0]) && !IS_LOW_SURROGATE(wide[0])) {
    c = wide[0];
  } else if (units == 2 && IS_SURROGATE_PAIR(wide[0], wide[1])) {
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
    c = 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (wide[1] - 0xDC00);
  } else {
    return character;
  }
  char* out = character.utf8;
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  // Bytes consumed from the text, which may differ in number from the UTF-8 bytes written.
  character.length = length;
  character.utf8_size = static_cast<std::size_t>(out - character.utf8);
  return character;
}

}  // namespace btq
