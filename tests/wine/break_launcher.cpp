// Runs a console program in this console and sends it a Ctrl-Break once a trigger file appears,
// since a terminal has no key that wine turns into one. Exits with the program's exit status.
//   break_launcher.exe TRIGGER PROGRAM
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The launcher shares the console and so gets the break too; it carries on waiting.
BOOL WINAPI IgnoreControlEvent(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: break_launcher TRIGGER PROGRAM\n");
    return 2;
  }
  SetConsoleCtrlHandler(IgnoreControlEvent, TRUE);
  std::string command = std::string("\"") + argv[2] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  bool sent = false;
  while (WaitForSingleObject(child.hProcess, 20) == WAIT_TIMEOUT) {
    if (!sent && GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES) {
      if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        std::fprintf(stderr, "cannot send Ctrl-Break: error %lu\n", GetLastError());
      }
      sent = true;
    }
  }
  DWORD status = 2;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
