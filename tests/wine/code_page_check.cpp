// Checks the conversions between the program's code page and UTF-16 against a table, run under
// wine by tests/wine/run.sh: each code page's own bytes, and no look-alike or "?" for a character
// a page lacks; and how a message shows a text the page cannot hold. Prints each failing row and
// exits 1 if any failed.
#include <cstdio>
#include <optional>
#include <string>

#include "base/code_page_win32.h"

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
