#include "base/stop.h"
#include "console/console.h"
#include "console/terminal.h"
#include "files/file_system.h"
#include "menu/main_menu.h"

int main() {
  btq::StopWhenOutOfMemory();
  // First, so that the terminal claims the standard descriptors before any file is opened.
  btq::Console console(btq::SystemTerminal());
  btq::SetStopHandler(&console);
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  btq::MainMenu(program);
}
