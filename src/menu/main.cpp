#include "console/console.h"
#include "console/stop.h"
#include "console/system.h"
#include "menu/main_menu.h"

int main() {
  btq::Console console(btq::SystemTerminal());
  btq::SetStopConsole(&console);
  console.Start();
  btq::Program program{console, btq::SystemFileSystem(), {}, {}, {}};
  btq::MainMenu(program);
}
