#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page_win32.h"
#include "menu/arguments.h"

namespace btq {
namespace {

// The argument for a message: its characters in the code page, and those the page lacks as
// their code points, so that the message itself writes no "?".
std::string Described(std::wstring_view argument) {
  std::string described;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    std::size_t units = 1;
    if (IS_HIGH_SURROGATE(argument[i]) && i + 1 < argument.size() &&
        IS_LOW_SURROGATE(argument[i + 1])) {
      units = 2;
    }
    const std::wstring_view character = argument.substr(i, units);
    if (const std::optional<std::string> spelt = FromUtf16(character)) {
      described += *spelt;
    } else {
      unsigned code_point = character[0];
      if (units == 2)
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (character[1] - 0xDC00);
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", code_point);
      described += name;
    }
    i += units - 1;
  }
  return described;
}

}  // namespace

CommandLine ReadArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  CommandLine refused;
  for (int i = 1; wide != nullptr && i < count && refused.problem.empty(); ++i) {
    if (std::optional<std::string> spelt = FromUtf16(wide[i])) {
      arguments.push_back(std::move(*spelt));
    } else {
      refused.request = Request::kUsageError;
      refused.problem = "code page " + std::to_string(ProgramCodePage()) +
                        " cannot hold argument " + std::to_string(i) + ", '" + Described(wide[i]) +
                        "'";
    }
  }
  if (wide != nullptr) LocalFree(wide);
  return refused.problem.empty() ? ParseCommandLine(arguments) : refused;
}

}  // namespace btq
