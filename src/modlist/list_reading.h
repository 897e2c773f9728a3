#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"

namespace btq {

// What the game, or another reader of the list, would read amiss in a line of it.
enum class Misreading {
  kEmptyLine,      // puts the entries after it out of step
  kEmptyLineOfCr,  // the same, made by a CR alone at the end of the line before it
  kBareLf,         // a character of the line, which other readers may take for a line end
  kLongLine,       // more than the 255 characters the game reads
  kStrayLine,      // a line that is no command line where one should be, before one that is
  kNoTitle,        // a command line at the end without its title line
  kDataAfterCtrlZ,
};

// One thing read amiss: the number of its line (from 1), what it is, and for a long line its
// length.
struct LineMisread {
  std::size_t line = 0;
  Misreading kind = Misreading::kEmptyLine;
  std::uint64_t length = 0;
};

// The words that check reports for it, and what mends it.
std::string MisreadWords(const LineMisread& misread);
std::string_view HowToMend(Misreading kind);
// Whether an entry added at the end of the list would be read out of step for it.
bool PutsAnAddedEntryOutOfStep(Misreading kind);

// Reads the lines of a list as the game pairs them, into command lines and title lines, each line
// handed in by its first 255 characters and its shape, by the text-file rules: a CR ends a line,
// a bare LF is a character of it. What it reads amiss is found line by line, those of a line once
// the line after it is handed in (a title where a command line should be shows only then), the
// rest at End.
class ListPairing {
 public:
  // Whether the next line taken is read as a command line, the first of a pair.
  bool NextIsCommandLine() const { return lines_ % 2 == 0; }
  // The number of the next line taken.
  std::size_t NextLine() const { return lines_ + 1; }
  // Takes the next line.
  void Take(std::string_view head, const LineShape& shape);
  // After the last line; `data_after_ctrl_z` tells whether a Ctrl-Z ended the data with bytes
  // after it.
  void End(bool data_after_ctrl_z);
  // What was found so far, in the order of the lines; the caller may take them away.
  std::vector<LineMisread>& found() { return found_; }

 private:
  // The last line taken, whose findings may still grow: at most one of each kind but the Ctrl-Z's.
  struct Pending {
    std::size_t number = 0;
    bool command_line = false;
    bool names_no_program = false;  // not empty, and its first word names no program
    LineMisread found[5];
    std::size_t found_count = 0;
    void Add(Misreading kind, std::uint64_t length = 0) {
      found[found_count++] = {number, kind, length};
    }
  };
  void Settle();

  std::size_t lines_ = 0;
  bool pending_taken_ = false;  // whether pending_ holds a line
  Pending pending_;
  bool last_ended_by_cr_alone_ = false;
  bool last_ended_ = false;  // the last line taken has a line end
  std::vector<LineMisread> found_;
};

// Where Install adds the entry to a list, as read from where it stands: behind its data up to the
// first Ctrl-Z without the empty lines at its very end, which are no module's. Or the first thing
// the game would read amiss there that puts the entry out of step (PutsAnAddedEntryOutOfStep):
// then nothing is to be added.
struct EntryPlace {
  std::optional<LineMisread> misread;
  std::uint64_t data_kept = 0;  // the bytes of the data before the entry
};
IoError FindEntryPlace(TextFile& list, EntryPlace* place);

}  // namespace btq
