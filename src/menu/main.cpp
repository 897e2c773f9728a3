#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/command_line_main.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "menu/arguments.h"
#include "menu/main_menu.h"

int main(int argc, char** argv) {
  btq::StopWhenOutOfMemory();
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  btq::SetStopHandler(&console);
  const btq::CommandLine command_line = btq::ReadArguments(argc, argv);
  if (command_line.request != btq::Request::kMenu) {
    btq::RunFromCommandLine(command_line, console, btq::SystemTerminal(), btq::SystemFileSystem());
  }
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  btq::MainMenu(program);
}
