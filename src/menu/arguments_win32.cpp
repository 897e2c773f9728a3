#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/code_page_win32.h"
#include "menu/arguments.h"

namespace btq {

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
