#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace btq {

// A DOS code page of one byte a character: ASCII below 128, and its own characters above.
struct DosCodePage {
  int number;             // 437, 850, ...
  const char16_t* upper;  // the characters of bytes 128 to 255
};

// The pages the program has tables of: 437, 850, 852, 858 and 866.
std::span<const DosCodePage> DosCodePages();

// The page of that number, or nullptr.
const DosCodePage* FindDosCodePage(int number);

// Whether the texts of the module's settings file are kept in a DOS code page apart from the
// terminal's encoding: on Linux, where the terminal speaks UTF-8; not on Windows, where the
// console's own code page is the page of every text. The build picks the file that defines it.
extern const bool kTextsInDosCodePage;

// The page of texts in the module's settings file by default, the one of DOS in the US.
inline constexpr int kDefaultDosCodePage = 437;

// The bytes of a text in `page` as UTF-8; 0x7F is DEL, as in ASCII.
std::string DosToUtf8(const DosCodePage& page, std::string_view bytes);

// A UTF-8 text in `page`, or nothing when it holds a character the page has not, or bytes that
// are no UTF-8; `*refused` then names what (the character itself, or the bytes in hexadecimal).
// The house, U+2302, which every page shows for its byte 0x7F, is that byte, as DEL is.
std::optional<std::string> Utf8ToDos(const DosCodePage& page, std::string_view utf8,
                                     std::string* refused);

}  // namespace btq
