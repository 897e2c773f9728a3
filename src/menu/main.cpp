#include "base/stop.h"
#include "cli/command_line_main.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "menu/arguments.h"
#include "menu/main_menu.h"

int main(int argc, char** argv) {
  btq::StopWhenOutOfMemory();
  // Arguments make a run from the command line, whose stops are told on standard error from the
  // very start, a lack of memory at the first allocation included.
  const bool from_command_line = argc > 1;
  if (from_command_line) btq::SetStopHandler(&btq::CommandLineStops());
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  if (from_command_line) {
    btq::RunFromCommandLine(btq::ReadArguments(argc, argv), console, btq::SystemTerminal(),
                            btq::SystemFileSystem());
  }
  btq::SetStopHandler(&console);
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  btq::MainMenu(program);
}
