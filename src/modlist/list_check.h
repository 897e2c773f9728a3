#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"
#include "program/program.h"

namespace btq {

// One thing found in the list: the number of its line (from 1) and what it is.
struct ListFinding {
  std::size_t line;
  std::string what;
  // What cannot be checked here, as the emulator decides it by a rule of its own: a note, and no
  // finding.
  bool unchecked = false;
  bool operator==(const ListFinding&) const = default;
};

// A command line of the list as the game pairs the lines: its line number and its text.
struct ListCommand {
  std::size_t line;
  std::string text;
};

// The list as the game reads it: its data up to the first Ctrl-Z, lines by the text-file rules (a
// CR ends a line, an LF right after it belongs to the line end), each by its first 255
// characters, entries as pairs of a command line and a title line.
struct ListReading {
  std::vector<ListFinding> findings;  // what the game would read amiss
  std::vector<ListCommand> commands;  // the first line of each pair
};

// Reads a list from where it stands as the game does (ListPairing), finding: an empty line
// (also one that a CR alone before a CR LF makes), which puts the pairs after it out of step; a
// line where a command line should be that is none, before one that is; a command line without
// the title line after it at the end; a bare LF, a character of its line that other readers may
// take for a line end; a line longer than 255 characters; and data after a Ctrl-Z.
IoError ReadListAsTheGame(TextFile& list, ListReading* reading);

// What else is found in the list about its entries: each entry of this module (a command line
// whose program is ProgramDir's BTQ.EXE, compared as the commands compare the entry) after the
// first, and one whose game directory is not GameDir (however it spells it); with a drive map also
// an entry whose program, read as DOS reads it, is not found through the map, has a full DOS name
// longer than DOS takes or a name beside it that the game cannot tell from it, and, unchecked, one
// whose program the emulator's own choice of short names decides (GameNames::ProgramProblem).
std::vector<ListFinding> CheckEntries(const Program& program,
                                      const std::vector<ListCommand>& commands);

// The whole check of the list in GameDir, in the order of the lines: the findings of
// ReadListAsTheGame and CheckEntries. Stops the program on a failure to read the list.
std::vector<ListFinding> CheckList(Program& program);

}  // namespace btq
