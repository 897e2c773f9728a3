#include "modlist/list_reading.h"

#include <utility>

#include "base/text.h"

namespace btq {
namespace {

// Whether the first word of a line names a program: it ends with .EXE, .COM or .BAT.
bool NamesAProgram(std::string_view line) {
  const std::string_view word = line.substr(0, line.find(' '));
  if (word.size() < 4) return false;
  std::string end(word.substr(word.size() - 4));
  for (char& c : end) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return end == ".EXE" || end == ".COM" || end == ".BAT";
}

// The bytes of a line's end.
std::uint64_t LineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::kCrLf:
      return 2;
    case LineEnd::kCr:
      return 1;
    case LineEnd::kEndOfData:
      break;
  }
  return 0;
}

// What each misreading is called, how it is mended, and whether an entry added at the end of the
// list is read out of step for it.
struct MisreadingText {
  Misreading kind;
  const char* words;
  const char* mend;
  bool puts_added_entry_out_of_step;
};

constexpr MisreadingText kMisreadings[] = {
    {Misreading::kEmptyLine, "an empty line, which puts the entries after it out of step",
     "delete that line", true},
    {Misreading::kEmptyLineOfCr,
     "an empty line, made by a CR alone at the end of the line before it, which puts the entries "
     "after it out of step",
     "delete that CR", true},
    {Misreading::kBareLf,
     "a bare LF, which the game reads as a character of the line and other readers may take for "
     "a line end",
     "end every line with CR LF, as unix2dos does", true},
    // Its words name its length (MisreadWords).
    {Misreading::kLongLine, "", "cut it to 255 characters", false},
    {Misreading::kStrayLine,
     "a line that is no command line before one that is: the entries are out of step from here",
     "delete it, or put the command line of its entry before it", true},
    {Misreading::kNoTitle, "a command line without a title line after it",
     "put the title line of its entry after it, or delete it", true},
    {Misreading::kDataAfterCtrlZ, "data after a Ctrl-Z, which the game does not read",
     "delete the Ctrl-Z, or what follows it", false},
};

const MisreadingText& TextOf(Misreading kind) {
  for (const MisreadingText& text : kMisreadings) {
    if (text.kind == kind) return text;
  }
  return kMisreadings[0];
}

}  // namespace

std::string MisreadWords(const LineMisread& misread) {
  if (misread.kind == Misreading::kLongLine) {
    return "a line of " + std::to_string(misread.length) + " characters, more than the " +
           std::to_string(kMaxTextLength) + " the game reads";
  }
  return TextOf(misread.kind).words;
}

std::string_view HowToMend(Misreading kind) { return TextOf(kind).mend; }

bool PutsAnAddedEntryOutOfStep(Misreading kind) {
  return TextOf(kind).puts_added_entry_out_of_step;
}

void ListPairing::Take(std::string_view head, const LineShape& shape) {
  const bool command_line = NextIsCommandLine();
  const std::size_t number = ++lines_;
  const bool names_a_program = NamesAProgram(head);
  // A title where a command line should be, before a command line: out of step from here.
  if (pending_ && pending_->command_line && pending_->names_no_program && names_a_program) {
    pending_->found.push_back({pending_->number, Misreading::kStrayLine});
  }
  Settle();
  Pending line{number, command_line, !head.empty() && !names_a_program, {}};
  if (shape.length == 0) {
    line.found.push_back(
        {number, last_ended_by_cr_alone_ ? Misreading::kEmptyLineOfCr : Misreading::kEmptyLine});
  }
  if (shape.holds_lf) line.found.push_back({number, Misreading::kBareLf});
  if (shape.length > kMaxTextLength) {
    line.found.push_back({number, Misreading::kLongLine, shape.length});
  }
  last_ended_by_cr_alone_ = shape.end == LineEnd::kCr;
  last_ended_ = shape.end != LineEnd::kEndOfData;
  pending_ = std::move(line);
}

void ListPairing::End(bool data_after_ctrl_z) {
  if (pending_ && pending_->command_line) {
    pending_->found.push_back({pending_->number, Misreading::kNoTitle});
  }
  Settle();
  pending_.reset();
  // On the line the Ctrl-Z stands in.
  if (data_after_ctrl_z) {
    found_.push_back({lines_ + (lines_ == 0 || last_ended_ ? 1 : 0), Misreading::kDataAfterCtrlZ});
  }
}

void ListPairing::Settle() {
  if (!pending_) return;
  for (LineMisread& misread : pending_->found) found_.push_back(misread);
  pending_->found.clear();
}

IoError FindEntryPlace(TextFile& list, EntryPlace* place) {
  *place = EntryPlace();
  ListPairing pairing;
  // The empty lines read since the last line that is not, which the end of the data may drop.
  std::size_t empty_run = 0;
  LineShape first_empty;
  std::uint64_t empty_run_bytes = 0;
  auto out_of_step = [&pairing, place] {
    for (const LineMisread& misread : pairing.found()) {
      if (PutsAnAddedEntryOutOfStep(misread.kind)) {
        place->misread = misread;
        return true;
      }
    }
    pairing.found().clear();
    return false;
  };
  Text head;
  for (bool at_end = false;;) {
    if (IoError error = list.AtEnd(&at_end)) return error;
    if (at_end) break;
    LineShape shape;
    if (IoError error = list.ReadLine(&head, kMaxTextLength, &shape)) return error;
    const std::uint64_t bytes = shape.length + LineEndBytes(shape.end);
    if (shape.length == 0) {
      if (empty_run++ == 0) first_empty = shape;
      empty_run_bytes += bytes;
      continue;
    }
    // Empty lines before this one: the first of them is what puts the pairs out of step.
    if (empty_run > 0) pairing.Take("", first_empty);
    pairing.Take(head, shape);
    if (out_of_step()) return kIoOk;
    place->data_kept += empty_run_bytes + bytes;
    place->ends_mid_line = shape.end == LineEnd::kEndOfData;
    empty_run = 0;
    empty_run_bytes = 0;
  }
  pairing.End(false);
  out_of_step();
  return kIoOk;
}

}  // namespace btq
