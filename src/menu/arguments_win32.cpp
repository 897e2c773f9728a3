/*
 * Reads the command line and three environment variables as UTF-16 and turns each into the
 * program's code page before ParseCommandLine sees them. The arguments come first, then the
 * variables, and the first text that cannot be converted ends the work with a usage error quoting
 * it.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page_win32.h"
#include "cli/command_line_parser.h"
#include "menu/arguments.h"

namespace btq {

CommandLine ReadArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  CommandLine refused;
  // Index 0 is the program's name. A filled problem text ends the loop, so the first argument
  // refused is the one reported.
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
  // The array and its strings are one block, so a single call frees both, after the last use of
  // wide[i].
  if (wide != nullptr) LocalFree(wide);
  if (!refused.problem.empty()) return refused;
  // The environment's drive map, DOSBox configuration and code page (which is refused here, as
  // --code-page is), each in the program's code page.
  constexpr int kVariables = 3;
  std::optional<std::string> variables[kVariables];
  // This order must match shown below and the order of value(0) to value(2) in the parser's call.
  const wchar_t* names[kVariables] = {L"BTQCFG_DRIVES", L"BTQCFG_DOSBOX_CONF", L"BTQCFG_CODE_PAGE"};
  const char* shown[kVariables] = {kDrivesVariable, kDosBoxConfVariable, kCodePageVariable};
  for (int i = 0; i < kVariables; ++i) {
    const wchar_t* wide_value = _wgetenv(names[i]);
    if (wide_value == nullptr) continue;
    variables[i] = FromUtf16(wide_value);
    if (!variables[i]) {
      refused.request = Request::kUsageError;
      refused.problem = "code page " + std::to_string(ProgramCodePage()) + " cannot hold " +
                        shown[i] + ", '" + Described(wide_value) + "'";
      return refused;
    }
  }
  const auto value = [&variables](int i) {
    return variables[i] ? std::optional<std::string_view>(*variables[i]) : std::nullopt;
  };
  return ParseCommandLine(arguments, value(0), value(1), value(2));
}

}  // namespace btq
