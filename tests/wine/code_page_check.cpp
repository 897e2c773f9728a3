// Checks the conversions between the program's code page and UTF-16 against a table, run under
// wine by tests/wine/run.sh: each code page's own bytes, and no look-alike or "?" for a character
// a page lacks; and how a message shows a text the page cannot hold. Prints each failing row and
// exits 1 if any failed.
#include <cstdio>
#include <optional>
#include <string>

#include "base/code_page_win32.h"
#include "support/double_byte_pages.h"

namespace {

struct Row {
  const char* name;
  unsigned code_page;
  std::wstring text;
  std::optional<std::string> bytes;  // nothing: the page cannot hold the text
};

const Row kFromUtf16[] = {
    {"437: o with diaeresis", 437, L"v\u00f6rn", "v\x94rn"},
    {"437: e acute", 437, L"\u00e9", "\x82"},
    {"437: right quote, best fit '\"'", 437, L"v\u201drn", std::nullopt},
    {"437: Cyrillic", 437, L"\u0416", std::nullopt},
    {"437: empty", 437, L"", ""},
    {"1252: right quote", 1252, L"v\u201drn", "v\x94rn"},
    {"1252: a macron, best fit 'a'", 1252, L"\u0101", std::nullopt},
    {"1252: infinity, best fit '8'", 1252, L"\u221e", std::nullopt},
    {"866: Cyrillic", 866, L"\u0416\u0443\u043a", "\x86\xe3\xaa"},
    {"866: o with diaeresis", 866, L"\u00f6", std::nullopt},
    {"850: o with diaeresis", 850, L"\u00f6", "\x94"},
    {"932: a two-byte character", 932, L"\u65e5", "\x93\xfa"},
    {"932: Cyrillic", 932, L"\u0416", "\x84\x47"},
    {"932: o with diaeresis", 932, L"\u00f6", std::nullopt},
    {"932: plan, two trail bytes 5C", 932, L"\u4e88\u5b9a\u8868", "\x97\x5c\x92\xe8\x95\x5c"},
    {"932: list, a trail byte 5C", 932, L"\u4e00\u89a7\u8868", "\x88\xea\x97\x97\x95\x5c"},
    {"932: katakana so, ten, ability", 932, L"\u30bd\u5341\u80fd", "\x83\x5c\x8f\x5c\x94\x5c"},
    {"932: katakana ka and ni, trail bytes J and j", 932, L"\u30ab\u30cb", "\x83\x4a\x83\x6a"},
    {"950: merit and permit, trail bytes 5C", 950, L"\u529f\u8a31", "\xa5\x5c\xb3\x5c"},
    {"936: prayer, a trail byte 5C", 936, L"\u79b1", "\xb6\x5c"},
    {"949: two syllables, trail bytes A and a", 949, L"\uac02\uac35", "\x81\x41\x81\x61"},
    {"65001: o with diaeresis", 65001, L"\u00f6", "\xc3\xb6"},
    {"65001: beyond the first 65536", 65001, L"\U0001F600", "\xf0\x9f\x98\x80"},
    {"65001: a lone surrogate", 65001, std::wstring(1, L'\xd800'), std::nullopt},
};

const Row kToUtf16[] = {
    {"437: o with diaeresis", 437, L"v\u00f6rn", "v\x94rn"},
    {"437: every byte is a character", 437, L"\u00a0", "\xff"},
    {"1252: right quote", 1252, L"\u201d", "\x94"},
    {"932: a two-byte character", 932, L"\u65e5", "\x93\xfa"},
    {"932: a lead byte alone", 932, L"", "a\x93"},
    {"65001: a two-byte character", 65001, L"\u00f6", "\xc3\xb6"},
    {"65001: a lead byte alone", 65001, L"", "\xc3"},
    {"65001: a surrogate", 65001, L"", "\xed\xa0\x80"},
};

}  // namespace

int main() {
  int failed = 0;
  for (const Row& row : kFromUtf16) {
    if (btq::FromUtf16(row.text, row.code_page) != row.bytes) {
      std::printf("FromUtf16 %s: wrong bytes\n", row.name);
      ++failed;
    }
  }
  for (const Row& row : kToUtf16) {
    // An empty text in this table stands for one the page cannot read.
    const std::optional<std::wstring> want =
        row.text.empty() ? std::nullopt : std::optional<std::wstring>(row.text);
    if (btq::ToUtf16(*row.bytes, row.code_page) != want) {
      std::printf("ToUtf16 %s: wrong text\n", row.name);
      ++failed;
    }
  }
  // The lead bytes of the tests' table are the system's, and the walk takes each with the byte
  // after it.
  for (const btq::testing::LeadBytes& page : btq::testing::kDoubleBytePages) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string character{static_cast<char>(byte), '\\'};
      const bool lead = btq::testing::IsLeadByte(page, static_cast<unsigned char>(byte));
      if (btq::CharacterLengthInPage(character, page.code_page) != (lead ? 2u : 1u)) {
        std::printf("%u: byte %02X is %sa lead byte to the system\n", page.code_page, byte,
                    lead ? "not " : "");
        ++failed;
      }
    }
  }
  // Case as the system folds it: letters, also beyond ASCII, but no trail byte.
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } kFolds[] = {
      {L"C:\\BBS", L"c:\\bbs", true}, {L"\u00c9T\u00c9", L"\u00e9t\u00e9", true},
      {L"\u30ab", L"\u30cb", false},  {L"\uac02", L"\uac35", false},
      {L"BBS", L"BBS.", false},
  };
  for (const auto& fold : kFolds) {
    if (btq::SameNameIgnoringCase(std::wstring_view(fold.a), std::wstring_view(fold.b)) !=
        fold.same) {
      std::printf("SameNameIgnoringCase: wrong for a pair\n");
      ++failed;
    }
  }
  // Run without a console under the suite's locale, the program's code page is the OEM one, 437.
  const std::string described = btq::Described(L"v\u00f6\u0416\U0001F600.");
  if (btq::ProgramCodePage() != 437) {
    std::printf("the program's code page is %u, not the OEM code page 437\n",
                btq::ProgramCodePage());
    ++failed;
  } else if (described != "v\x94<U+0416><U+1F600>.") {
    std::printf("Described: '%s'\n", described.c_str());
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}
