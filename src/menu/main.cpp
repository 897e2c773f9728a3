#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/command_line_main.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/drive_map.h"
#include "files/file_system.h"
#include "menu/main_menu.h"

int main(int argc, char** argv) {
  btq::StopWhenOutOfMemory();
  // A drive map in the environment is read like the arguments, so that a malformed one is a
  // usage error before the menu starts.
  const char* drives_variable = std::getenv(btq::kDrivesVariable);
  const std::optional<std::string_view> drives =
      drives_variable ? std::optional<std::string_view>(drives_variable) : std::nullopt;
  // Arguments make a run from the command line, whose stops are told on standard error from the
  // very start, a lack of memory at the first allocation included.
  const bool from_command_line = argc > 1 || drives;
  if (from_command_line) btq::SetStopHandler(&btq::CommandLineStops());
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  btq::DriveMap map;
  if (from_command_line) {
    map = btq::RunFromCommandLine({argv + 1, argv + argc}, drives, console, btq::SystemTerminal(),
                                  btq::SystemFileSystem());
  }
  btq::SetStopHandler(&console);
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  program.Emulator.map = map;
  btq::MainMenu(program);
}
