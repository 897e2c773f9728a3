#pragma once

#include <string>
#include <string_view>

#include "base/text.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "program/game_view.h"

namespace btq {

// The entry's first line: the module's program in the module directory, " * ", and the game
// directory, cut to 255 characters.
Text EntryCommand(const GameView& view);
// Whether the entry's first line fits in 255 characters uncut; a cut one would name a directory
// that is not there.
bool EntryFits(const GameView& view);
// The entry's second line, the module's title as the game lists it.
Text EntryTitle();

// How a line of the list is told to be this module's entry, from the game's view: the one place
// that decides it. Status, Install, Uninstall and the menu find the entries by Matches; check
// reads the list's entries by NamesThisModule and NamesThisGame.
class EntryMatch final : public LineTest {
 public:
  EntryMatch(FileSystem& files, const GameView& view);

  // Whether a line, by its first 255 characters, is an entry of this module for the game
  // directory, however it spells it: one that names the module's program and the game directory
  // (NamesThisModule and NamesThisGame), or one equal to EntryCommand, byte for byte, as a line
  // cut at 255 characters is.
  bool Matches(std::string_view head) const override;
  // Whether a command line's program, its first word, is the module's, as the game's names
  // compare programs (GameNames::SameProgram).
  bool NamesThisModule(std::string_view command) const;
  // Whether a command line's game directory, its last word, is GameDir, as the game's names
  // compare game directories (GameNames::SameGameDir).
  bool NamesThisGame(std::string_view command) const;

 private:
  FileSystem& files_;
  const GameView& view_;
  // Made once, as every line of the list is held against them.
  const Text command_;
  const std::string program_;
};

// The program of a command line of the list: its first word.
std::string_view ProgramOf(std::string_view command);

}  // namespace btq
