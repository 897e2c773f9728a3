#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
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
  if (!refused.problem.empty()) return refused;
  std::optional<std::string> drives;
  if (const wchar_t* wide_drives = _wgetenv(L"BTQCFG_DRIVES")) {
    drives = FromUtf16(wide_drives);
    if (!drives) {
      refused.request = Request::kUsageError;
      refused.problem = "code page " + std::to_string(ProgramCodePage()) + " cannot hold " +
                        kDrivesVariable + ", '" + Described(wide_drives) + "'";
      return refused;
    }
  }
  return ParseCommandLine(arguments,
                          drives ? std::optional<std::string_view>(*drives) : std::nullopt);
}

}  // namespace btq
