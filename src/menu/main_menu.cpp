/*
 * Draws a menu from a fixed table, runs the command whose key was typed, and repeats until 5 is
 * read, when it stops the program. The same table serves the drawing and the lookup, so a row
 * added there appears on the screen and can be chosen.
 */
#include "menu/main_menu.h"

#include <cstdint>
#include <string>

#include "base/stop.h"
#include "modlist/install.h"
#include "modlist/uninstall.h"
#include "settings/configure.h"

namespace btq {
namespace {

constexpr int kTitleColour = 10;  // light green
constexpr int kMenuColour = 2;    // green
constexpr std::uint8_t kQuitKey = '5';

struct MenuEntry {
  std::uint8_t key;
  const char* label;
  void (*command)(Program&);  // none for Quit
};

// The key and the digit in the label are separate, so change them together.
constexpr MenuEntry kMenu[] = {
    {'1', "(1) Install", InstallModule},
    {'2', "(2) Uninstall", UninstallModule},
    {'3', "(3) Configure", ConfigureModule},
    {kQuitKey, "(5) Quit", nullptr},
};

void DrawMenu(Console& console) {
  console.SetColour(kTitleColour);
  console.Say("");
  console.Say("Beyond the Quarry Configuration Program");
  console.Say("");
  console.SetColour(kMenuColour);
  for (const MenuEntry& entry : kMenu) console.Say(entry.label);
  console.Say("");
}

void RunCommand(Program& program, std::uint8_t key) {
  for (const MenuEntry& entry : kMenu) {
    // Quit has no command to call, so it falls through here like an unknown key.
    if (entry.key == key && entry.command != nullptr) entry.command(program);
  }
}

}  // namespace

void MainMenu(Program& program) {
  Console& console = program.console;
  std::uint8_t choice = 0;
  do {
    console.ClearScreen();
    TakeProgramDir(program);
    DrawMenu(console);
    console.Prompt("Pick one -> ");
    choice = console.AskKey();
    console.Say("");
    RunCommand(program, choice);
    // The pause reuses choice, so 5 quits here too. Another key is dropped, not run: 2 at the
    // pause only brings a fresh menu.
    if (choice != kQuitKey) {
      console.Say("");
      console.Prompt("<hit a key>");
      choice = console.AskKey();
    }
  } while (choice != kQuitKey);
  StopProgram(0, "");
}

}  // namespace btq
