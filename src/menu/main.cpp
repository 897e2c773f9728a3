#include <cstdlib>

#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/command_line_main.h"
#include "cli/command_line_parser.h"
#include "cli/scripted_run_stops.h"
#include "console/console.h"
#include "console/terminal.h"
#include "emulator/drive_map.h"
#include "files/file_system.h"
#include "menu/arguments.h"
#include "menu/main_menu.h"

int main(int argc, char** argv) {
  btq::StopWhenOutOfMemory();
  // Arguments make a run from the command line, whose stops are told on standard error from the
  // very start, a lack of memory at the first allocation included. So does a drive map in the
  // environment, which is read like the arguments, so that a malformed one is a usage error
  // before the menu starts.
  const bool from_command_line = argc > 1 || std::getenv(btq::kDrivesVariable) != nullptr ||
                                 std::getenv(btq::kDosBoxConfVariable) != nullptr ||
                                 std::getenv(btq::kCodePageVariable) != nullptr;
  if (from_command_line) btq::SetStopHandler(&btq::ScriptedRunStops());
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  // Without arguments the menu has no drive map, and the settings' texts the default page.
  btq::CommandLine menu = btq::ParseCommandLine({});
  if (from_command_line) {
    menu = btq::RunFromCommandLine(btq::ReadArguments(argc, argv), console, btq::SystemTerminal(),
                                   btq::SystemFileSystem());
  }
  btq::SetStopHandler(&console);
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  program.View.map = menu.drives;
  program.TextCodePage = menu.text_page;
  btq::MainMenu(program);
}
