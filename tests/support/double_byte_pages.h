#pragma once

#include <cstddef>
#include <string_view>

#include "files/host_paths.h"

namespace btq::testing {

// The lead bytes of the code pages of East Asia whose characters take one or two bytes, as the
// system's tables give them; the byte after a lead byte is its trail byte, which may be any of
// 0x40 to 0xFE, '\' and the letters among them. Checked against the system under wine.
struct LeadBytes {
  unsigned code_page;
  unsigned char first, last;                // one range
  unsigned char second_first, second_last;  // and another, or none (0, 0)
};

inline constexpr LeadBytes kDoubleBytePages[] = {
    {932, 0x81, 0x9F, 0xE0, 0xFC},  // Japanese (Shift JIS)
    {936, 0x81, 0xFE, 0, 0},        // Simplified Chinese (GBK)
    {949, 0x81, 0xFE, 0, 0},        // Korean (Unified Hangul Code)
    {950, 0x81, 0xFE, 0, 0},        // Traditional Chinese (Big5)
};

constexpr bool IsLeadByte(const LeadBytes& page, unsigned char byte) {
  return (byte >= page.first && byte <= page.last) ||
         (page.second_first != 0 && byte >= page.second_first && byte <= page.second_last);
}

constexpr const LeadBytes& PageOf(unsigned code_page) {
  for (const LeadBytes& page : kDoubleBytePages) {
    if (page.code_page == code_page) return page;
  }
  return kDoubleBytePages[0];
}

template <unsigned CodePage>
std::size_t LengthInPage(std::string_view bytes) {
  return bytes.size() >= 2 && IsLeadByte(PageOf(CodePage), static_cast<unsigned char>(bytes[0]))
             ? 2
             : 1;
}

// As Windows compares names in such a page, for what the tests need of it: character by
// character, the letters of ASCII folded, a two-byte character only equal to itself (its trail
// byte is no letter, whatever byte it is).
template <unsigned CodePage>
bool SameInPageIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  for (; i < a.size() && i < b.size();) {
    const std::size_t length = LengthInPage<CodePage>(a.substr(i));
    if (length != LengthInPage<CodePage>(b.substr(i))) return false;
    if (length == 1 ? !SameIgnoringAsciiCase(a.substr(i, 1), b.substr(i, 1))
                    : a.substr(i, 2) != b.substr(i, 2)) {
      return false;
    }
    i += length;
  }
  return i == a.size() && i == b.size();
}

// Windows in the code page.
template <unsigned CodePage>
inline constexpr HostPaths kWindowsPathsIn{'\\', true, true, LengthInPage<CodePage>,
                                           SameInPageIgnoringCase<CodePage>};

}  // namespace btq::testing
