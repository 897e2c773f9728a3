#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/command_line_main.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "menu/main_menu.h"

int main(int argc, char** argv) {
  btq::StopWhenOutOfMemory();
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  btq::SetStopHandler(&console);
  const char* drives = std::getenv(btq::kDrivesVariable);
  const btq::CommandLine command_line =
      btq::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                            drives ? std::optional<std::string_view>(drives) : std::nullopt);
  if (command_line.request != btq::Request::kMenu) {
    btq::RunFromCommandLine(command_line, console, btq::SystemTerminal(), btq::SystemFileSystem());
  }
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  program.Emulator.map = command_line.drives;
  btq::MainMenu(program);
}
