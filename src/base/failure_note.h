#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/io_error.h"

namespace btq {

// What a failed call was about and why, noted where it failed, so that a run from the command
// line can name the file and the cause before its runtime-error line:
//   btqcfg: /srv/bbs/vorn/3rdparty.dat: held by another run
// One note is kept, the last one; it lies in fixed room, so that noting and reading it never
// asks for memory, even when none is left.
struct FailureNote {
  IoError error = kIoOk;
  std::string_view path;   // the file or directory; empty when the failure is about neither
  std::string_view cause;  // in a few words: "permission denied", "no space left"
  // A refusal of what the system itself would have let through (what a DOS emulator cannot
  // see): the menu shows its reason too, where a failure of the system has the bare line.
  bool refusal = false;
};

// Notes that a call failed with `error`, about `path` (for a call on an open file, the file's
// name; empty when the call was about no file), for `cause`. Returns `error`, so that a failing
// call can end with `return NoteFailure(...)`. A path or cause too long for the room is cut.
IoError NoteFailure(IoError error, std::string_view path, std::string_view cause);

// Notes, as NoteFailure does, a stop that refuses what the system would have let through: one
// whose reason the menu shows as well (FailureNote::refusal). Returns `error`.
IoError NoteRefusal(IoError error, std::string_view path, std::string_view cause);

// The failure noted last, if it was one with `error`.
std::optional<FailureNote> NotedFailure(IoError error);

// The cause of a failure by its number alone, for a stop that no failing call noted.
std::string_view CauseOfError(IoError error);

// Takes a line piece by piece, so that writing one asks for no memory.
class PieceSink {
 public:
  virtual void Write(std::string_view piece) = 0;

 protected:
  ~PieceSink() = default;
};

// Writes, without its line end, the line that names a failure or a refusal: "btqcfg: PATH:
// cause", or "btqcfg: cause" for one about no file. The path is named as NamedPath names it.
void WriteFailureLine(PieceSink& sink, std::string_view path, std::string_view cause);

// The same line, gathered, where asking for memory is no harm.
std::string FailureLine(std::string_view path, std::string_view cause);

// A path as a line names it: as it is, unless a space at the start or the end of one of its
// parts, or a control character in it, would not show ("/srv/vorn /3rdparty.dat"); then in
// single quotes, as a POSIX shell reads it back: a quote within as '\'' and each control
// character outside the quotes, as bash spells it ('vorn'$'\t''x').
void WriteNamedPath(PieceSink& sink, std::string_view path);
std::string NamedPath(std::string_view path);

// Keeps the note of a first failure through the tidying-up after it, whose own failures are
// neither reported nor noted.
class KeepFailureNote {
 public:
  KeepFailureNote();
  ~KeepFailureNote();
  KeepFailureNote(const KeepFailureNote&) = delete;
  KeepFailureNote& operator=(const KeepFailureNote&) = delete;
};

}  // namespace btq
