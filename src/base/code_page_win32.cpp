#include "base/code_page_win32.h"

#include <windows.h>

#include <cstdio>

namespace btq {
namespace {

// UTF-8 and GB18030 hold every character; the system takes no best-fit flag for them.
bool HoldsEveryCharacter(unsigned code_page) { return code_page == CP_UTF8 || code_page == 54936; }

int Length(std::size_t size) { return static_cast<int>(size); }

}  // namespace

unsigned ProgramCodePage() {
  static const unsigned code_page = [] {
    const UINT console = GetConsoleCP();
    if (console != 0 && console != CP_UTF8) return console;
    // UTF-8 is no page of DOS: the game and the module would read each byte of a character as a
    // character of its own. Theirs is then the system's OEM page, or the US one where that is
    // UTF-8 too.
    const UINT oem = GetOEMCP();
    return oem != CP_UTF8 ? oem : 437u;
  }();
  return code_page;
}

std::optional<std::wstring> ToUtf16(std::string_view text, unsigned code_page) {
  // The system call returns 0 for failure and rejects a zero length, so empty text has to be
  // answered before it.
  if (text.empty()) return std::wstring();
  DWORD flags = MB_ERR_INVALID_CHARS;
  int size = MultiByteToWideChar(code_page, flags, text.data(), Length(text.size()), nullptr, 0);
  // A few pages (ISO 2022, UTF-7, ...) take no flags at all.
  if (size == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    size = MultiByteToWideChar(code_page, flags, text.data(), Length(text.size()), nullptr, 0);
  }
  if (size == 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (MultiByteToWideChar(code_page, flags, text.data(), Length(text.size()), wide.data(), size) !=
      size) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> FromUtf16(std::wstring_view text, unsigned code_page) {
  if (text.empty()) return std::string();
  const bool every = HoldsEveryCharacter(code_page);
  DWORD flags = every ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  // For UTF-8 the system demands a null pointer here and fails the call otherwise.
  BOOL* used_default_flag = every ? nullptr : &used_default;
  const auto convert = [&](char* out, int out_size) {
    return WideCharToMultiByte(code_page, flags, text.data(), Length(text.size()), out, out_size,
                               nullptr, used_default_flag);
  };
  int size = convert(nullptr, 0);
  // The pages that take no flags: the spelling read back tells whether it holds the text.
  const bool check_by_reading_back = size == 0 && GetLastError() == ERROR_INVALID_FLAGS;
  if (check_by_reading_back) {
    flags = 0;
    used_default_flag = nullptr;
    size = convert(nullptr, 0);
  }
  // The sizing pass already sets used_default when a character has no bytes in the page, so such
  // text is refused before anything is allocated.
  if (size == 0 || used_default) return std::nullopt;
  std::string spelt(static_cast<std::size_t>(size), '\0');
  if (convert(spelt.data(), size) != size || used_default) return std::nullopt;
  if (check_by_reading_back && ToUtf16(spelt, code_page) != std::wstring(text)) {
    return std::nullopt;
  }
  return spelt;
}

std::size_t CharacterLengthInPage(std::string_view bytes, unsigned code_page) {
  // A lead byte with nothing after it counts as one, so a walk by this length never steps past the
  // end.
  if (code_page == CP_UTF8 || bytes.size() < 2) return 1;
  return IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[0])) ? 2 : 1;
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), Length(a.size()), b.data(), Length(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const std::optional<std::wstring> wide_a = ToUtf16(a);
  const std::optional<std::wstring> wide_b = ToUtf16(b);
  if (!wide_a || !wide_b) return a == b;
  return SameNameIgnoringCase(*wide_a, *wide_b);
}

std::string Described(std::wstring_view text) {
  std::string described;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t units = 1;
    if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) {
      units = 2;
    }
    const std::wstring_view character = text.substr(i, units);
    if (const std::optional<std::string> spelt = FromUtf16(character)) {
      described += *spelt;
    } else {
      unsigned code_point = character[0];
      if (units == 2) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The longest result, "<U+10FFFF>", fits the 16-byte buffer with its terminator.
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (character[1] - 0xDC00);
      }
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", code_point);
      described += name;
    }
    // The loop adds one itself, so only the second unit of a pair is left to skip.
    i += units - 1;
  }
  return described;
}

}  // namespace btq
