// Runs a console program in this console with the console's output code page set apart from
// its input code page, as another program may leave it, so that the program's echo can be told
// from bytes shown in the output page. Exits with the program's exit status.
//   output_code_page_launcher.exe CODE_PAGE PROGRAM [ARGUMENT...]  (arguments without spaces)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The launcher shares the console and so gets a break too; it waits for the program's status.
BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: output_code_page_launcher CODE_PAGE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
  const UINT found = GetConsoleOutputCP();
  if (!SetConsoleOutputCP(static_cast<UINT>(std::atoi(argv[1])))) {
    std::fprintf(stderr, "cannot set the output code page: error %lu\n", GetLastError());
    return 2;
  }
  std::string command = std::string("\"") + argv[2] + "\"";
  for (int i = 3; i < argc; ++i) command += std::string(" ") + argv[i];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(child.hProcess, &status);
  SetConsoleOutputCP(found);
  return static_cast<int>(status);
}
