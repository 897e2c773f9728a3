/*
 * Keeps the latest failure in one static record, which NoteFailure overwrites and NotedFailure
 * reads back if the number matches. While a KeepFailureNote lives, the counter `keeping` is above
 * zero and the record stays as it is. Callers get their error number back either way.
 */
#include "base/failure_note.h"

#include <algorithm>
#include <cstring>

namespace btq {
namespace {

// Room for a path as long as the system takes, and a cause of a few words.
constexpr std::size_t kPathRoom = 4096;
constexpr std::size_t kCauseRoom = 128;

// Path and cause carry no terminating zero; their sizes say where they end.
struct Note {
  IoError error = kIoOk;
  char path[kPathRoom];
  std::size_t path_size = 0;
  char cause[kCauseRoom];
  std::size_t cause_size = 0;
  bool refusal = false;
};
Note note;
// A count rather than a flag, so that holds can nest.
int keeping = 0;

// Cuts by bytes, so a multi-byte character at the limit can be split.
std::size_t CopyInto(char* room, std::size_t room_size, std::string_view text) {
  const std::size_t size = std::min(text.size(), room_size);
  std::memcpy(room, text.data(), size);
  return size;
}

}  // namespace

IoError NoteFailure(IoError error, std::string_view path, std::string_view cause) {
  if (error == kIoOk || keeping > 0) return error;
  note.error = error;
  note.path_size = CopyInto(note.path, kPathRoom, path);
  note.cause_size = CopyInto(note.cause, kCauseRoom, cause);
  // Clears the mark of an earlier refusal; NoteRefusal sets it only after this call.
  note.refusal = false;
  return error;
}

IoError NoteRefusal(IoError error, std::string_view path, std::string_view cause) {
  // NoteFailure returns the error even when it noted nothing, so `keeping` is tested again;
  // otherwise the kept note would be marked as a refusal.
  if (NoteFailure(error, path, cause) != kIoOk && keeping == 0) note.refusal = true;
  return error;
}

// The views point into the static record, so a later noted failure changes the text behind them.
std::optional<FailureNote> NotedFailure(IoError error) {
  if (error == kIoOk || note.error != error) return std::nullopt;
  return FailureNote{note.error, std::string_view(note.path, note.path_size),
                     std::string_view(note.cause, note.cause_size), note.refusal};
}

std::string_view CauseOfError(IoError error) {
  switch (error) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kNotSameDevice:
      return "not the same device";
    case kDiskWriteError:
      return "disk full";
    case kInvalidNumber:
      return "not a number";
    case kHeapOverflow:
      return "out of memory";
    case kDiskWriteProtected:
      return "write-protected";
    case kDriveNotReady:
      return "device not ready";
    case kWriteFault:
      return "write fault";
    case kReadFault:
      return "read fault";
    // kGeneralFailure ends up here, as does any number without a case.
    default:
      return "failure of the system";
  }
}

KeepFailureNote::KeepFailureNote() { ++keeping; }

KeepFailureNote::~KeepFailureNote() { --keeping; }

}  // namespace btq
