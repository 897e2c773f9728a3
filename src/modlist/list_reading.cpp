#include "modlist/list_reading.h"

#include <utility>

#include "base/text.h"
#include "emulator/dos_names.h"

namespace btq {
namespace {

// Whether the first word of a line names a program: it ends with .EXE, .COM or .BAT.
bool NamesAProgram(std::string_view line) {
  const std::string_view word = line.substr(0, line.find(' '));
  if (word.size() < 4) return false;
  const std::string_view ending = word.substr(word.size() - 4);
  return SameDosName(ending, ".EXE") || SameDosName(ending, ".COM") || SameDosName(ending, ".BAT");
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
  // A title where a command line should be, before a command line: out of step from here. What a
  // line names is looked at only where that can tell, as a list may hold a million lines.
  const bool after_a_stray_title =
      pending_taken_ && pending_.command_line && pending_.names_no_program;
  const bool names_a_program = (command_line || after_a_stray_title) && NamesAProgram(head);
  if (after_a_stray_title && names_a_program) pending_.Add(Misreading::kStrayLine);
  Settle();
  pending_.number = number;
  pending_.command_line = command_line;
  pending_.names_no_program = command_line && !head.empty() && !names_a_program;
  pending_.found_count = 0;
  pending_taken_ = true;
  if (shape.length == 0) {
    pending_.Add(last_ended_by_cr_alone_ ? Misreading::kEmptyLineOfCr : Misreading::kEmptyLine);
  }
  if (shape.holds_lf) pending_.Add(Misreading::kBareLf);
  if (shape.length > kMaxTextLength) pending_.Add(Misreading::kLongLine, shape.length);
  last_ended_by_cr_alone_ = shape.end == LineEnd::kCr;
  last_ended_ = shape.end != LineEnd::kEndOfData;
}

void ListPairing::End(bool data_after_ctrl_z) {
  if (pending_taken_ && pending_.command_line) pending_.Add(Misreading::kNoTitle);
  Settle();
  pending_taken_ = false;
  // On the line the Ctrl-Z stands in.
  if (data_after_ctrl_z) {
    found_.push_back({lines_ + (lines_ == 0 || last_ended_ ? 1 : 0), Misreading::kDataAfterCtrlZ});
  }
}

void ListPairing::Settle() {
  // Most lines are read aright: nothing to settle.
  if (!pending_taken_ || pending_.found_count == 0) return;
  found_.insert(found_.end(), pending_.found, pending_.found + pending_.found_count);
  pending_.found_count = 0;
}

bool EntryPlaceScan::Visit(std::string_view head, const LineShape& shape) {
  const std::uint64_t bytes = shape.length + LineEndBytes(shape.end);
  if (shape.length == 0) {
    if (empty_run_++ == 0) first_empty_ = shape;
    empty_run_bytes_ += bytes;
    return true;
  }
  // Empty lines before this one: the first of them is what puts the pairs out of step.
  if (empty_run_ > 0) pairing_.Take("", first_empty_);
  pairing_.Take(head, shape);
  if (OutOfStep()) return false;
  place_->data_kept += empty_run_bytes_ + bytes;
  empty_run_ = 0;
  empty_run_bytes_ = 0;
  return true;
}

void EntryPlaceScan::End() {
  if (place_->misread) return;
  pairing_.End(false);
  OutOfStep();
}

// What was found is let go once it puts no added entry out of step, so that a list of many long
// lines does not fill memory.
bool EntryPlaceScan::OutOfStep() {
  for (const LineMisread& misread : pairing_.found()) {
    if (PutsAnAddedEntryOutOfStep(misread.kind)) {
      place_->misread = misread;
      return true;
    }
  }
  pairing_.found().clear();
  return false;
}

}  // namespace btq
