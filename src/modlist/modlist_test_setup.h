#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console.h"
#include "files/file_system.h"
#include "files/own_copy.h"
#include "program/program.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"
#include "support/scripted_terminal.h"

namespace btq::testing {

// A program directory and a game directory on the disk, a scripted console and the real file
// services (with failures on demand), for running the module list commands.
class ModuleListTest : public ::testing::Test {
 protected:
  // The program directory holds the module's program, as the menu's Install wants.
  ModuleListTest() : program_{console_, files_, OnTheHost(program_dir_.Dir()), {}} {
    program_dir_.Write("BTQ.EXE", "MZ");
  }

  // Everything the console has written; its output waits in the console until it is written out,
  // as it is before a key read or at the end of the program.
  static std::string Screen(Console& console, const ScriptedTerminal& terminal) {
    console.Shutdown("");
    return terminal.screen();
  }
  std::string Screen() { return Screen(console_, terminal_); }

  // Queues the answer to the game directory prompt.
  void TypeGameDir(const std::string& typed) { terminal_.Type(typed + "\r"); }

  // This module's two entry lines, for the directories of the test, as the list holds them.
  std::string EntryLines() const { return EntryCommandLine() + "`0Beyond The Quarry\r\n"; }
  std::string EntryCommandLine() const {
    return program_dir_.Dir() + "BTQ.EXE * " + game_dir_.Dir() + "\r\n";
  }

  // The name of the copy the run made in the game directory, from the log of its file operations;
  // empty before it made one.
  std::string MadeCopy() const {
    const std::string dir = game_dir_.Dir();
    for (const FaultyFileSystem::Record& record : files_.log()) {
      if (record.operation == FaultyFileSystem::Operation::kCreate &&
          record.path.starts_with(dir) && IsCopyName(record.path.substr(dir.size()))) {
        return record.path;
      }
    }
    return "";
  }
  // Whether `dir` holds no copy of the program's.
  static bool NoCopyIn(const ScratchDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (IsCopyName(entry.path().filename().string())) return false;
    }
    return true;
  }

  ScratchDir program_dir_;
  ScratchDir game_dir_;
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  FaultyFileSystem files_{SystemFileSystem()};
  Program program_;
};

}  // namespace btq::testing
