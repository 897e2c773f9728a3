#pragma once

#include <string>

#include "console/console.h"
#include "files/file_system.h"
#include "program/settings_record.h"

namespace btq {

// What lives for the whole run and is shared by the menu and the commands. The commands are
// handed this and nothing else, so that they can be run against a scripted console and a fake
// file system.
struct Program {
  Console& console;
  FileSystem& files;
  // The directory the program runs from, ending with the separator; taken afresh at every menu.
  std::string ProgramDir;
  // The host game's directory as the user typed it, ending with the separator.
  std::string GameDir;
  SettingsRecord Settings;
};

}  // namespace btq
