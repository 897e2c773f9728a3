#include "base/dos_code_page.h"

#include <cstdint>
#include <cstdio>

namespace btq {
namespace {

// Every one of the pages shows its byte 0x7F as this character, a house, as the PC's screen does;
// the byte reads back as DEL, which is what it is in ASCII.
constexpr char32_t kHouse = 0x2302;

// Three bytes are the most needed, as the table's entries are 16 bits wide. 0xE9 takes the middle
// branch and gives C3 A9.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character at the start of `utf8`, and its length; a length of 0 for bytes that are no
// UTF-8 character (a stray or missing continuation, an overlong form, a surrogate).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view utf8) {
  // Reads the first byte unchecked, so `utf8` must not be empty.
  const auto byte = [&utf8](std::size_t at) { return static_cast<std::uint8_t>(utf8[at]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  // Leads C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {0, 0};
  }
  if (utf8.size() < length) return {0, 0};
  // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(at) & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {0, 0};
  return {c, length};
}

}  // namespace

const DosCodePage* FindDosCodePage(int number) {
  for (const DosCodePage& page : DosCodePages()) {
    if (page.number == number) return &page;
  }
  return nullptr;
}

std::string DosToUtf8(const DosCodePage& page, std::string_view bytes) {
  std::string utf8;
  for (char b : bytes) {
    const auto byte = static_cast<std::uint8_t>(b);
    AppendUtf8(byte < 0x80 ? byte : page.upper[byte - 0x80], &utf8);
  }
  return utf8;
}

std::optional<std::string> Utf8ToDos(const DosCodePage& page, std::string_view utf8,
                                     std::string* refused) {
  std::string bytes;
  while (!utf8.empty()) {
    const auto [c, length] = DecodeUtf8(utf8);
    if (length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<std::uint8_t>(utf8[0]));
      // Appended piece by piece: GCC 12 takes a literal + a string for an overlapping copy.
      refused->assign("the byte ").append(hex).append(", which is no UTF-8 character");
      return std::nullopt;
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c == kHouse) {
      bytes.push_back(static_cast<char>(0x7F));
    } else {
      int found = -1;
      for (int i = 0; i < 128 && found < 0; ++i) {
        if (page.upper[i] == c) found = i;
      }
      if (found < 0) {
        std::string shown(utf8.substr(0, length));
        shown.insert(shown.begin(), '\'');
        shown.push_back('\'');
        *refused = std::move(shown);
        return std::nullopt;
      }
      bytes.push_back(static_cast<char>(0x80 + found));
    }
    utf8.remove_prefix(length);
  }
  return bytes;
}

}  // namespace btq
