/*
 * Remembers the last failure in static storage and spells the line that tells the user of it.
 * NoteFailure copies number, path and cause into fixed buffers, and NotedFailure hands back views
 * of them when asked for the same number. While a KeepFailureNote is alive, noting changes
 * nothing. The line writers pass pieces to a PieceSink; the functions returning strings run the
 * same writers over a sink that gathers the text.
 */
#include "base/failure_note.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/dos_code_page.h"

namespace btq {
namespace {

// Room for a path as long as the system takes, and a cause of a few words, which may name one
// more path.
constexpr std::size_t kPathRoom = 4096;
constexpr std::size_t kCauseRoom = kPathRoom + 256;

// The texts have no terminating zero: the sizes alone tell how much of each buffer counts. An
// `error` of kIoOk means that nothing has been noted yet.
struct Note {
  IoError error = kIoOk;
  char path[kPathRoom];
  std::size_t path_size = 0;
  char cause[kCauseRoom];
  std::size_t cause_size = 0;
  bool refusal = false;
};
Note note;
// How many KeepFailureNote objects are alive. It is a count, not a flag, so that the end of an
// inner one does not let notes through while an outer one stands.
int keeping = 0;

std::size_t CopyInto(char* room, std::size_t room_size, std::string_view text) {
  const std::size_t size = std::min(text.size(), room_size);
  std::memcpy(room, text.data(), size);
  return size;
}

// A byte that no terminal shows as a character of its own. Where names are in UTF-8 (Linux), 0x7F
// is DEL; where they are in the console's DOS code page (Windows), the house the page shows there.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || (byte == 0x7F && kTextsInDosCodePage);
}

// The separators of either host: a part ends at both.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Only a space at the edge of a part counts: the one in "/srv/my vorn" has letters on both sides
// and passes. The tests for the first and last position come before the looks at the neighbours,
// which keeps those within the path. A single quote alone asks for no quoting.
bool NeedsQuotes(std::string_view path) {
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (IsControl(path[at])) return true;
    if (path[at] != ' ') continue;
    if (at == 0 || at + 1 == path.size() || IsSeparator(path[at - 1]) ||
        IsSeparator(path[at + 1])) {
      return true;
    }
  }
  return false;
}

// A control character as bash's $'...' spells it: by its letter where C has one, else in octal.
void WriteControl(PieceSink& sink, char c) {
  constexpr char kLettersFromBell[] = "abtnvfr";  // 7 to 13
  const auto byte = static_cast<unsigned char>(c);
  // The longest form, $'\177', takes 7 of the 8 characters.
  char escape[8] = {'$', '\'', '\\'};
  std::size_t size = 3;
  if (byte >= 7 && byte <= 13) {
    escape[size++] = kLettersFromBell[byte - 7];
  } else {
    // The byte is split into three octal digits of 2, 3 and 3 bits: 27 gives 0, 3, 3 and is
    // written \033.
    escape[size++] = static_cast<char>('0' + (byte >> 6));
    escape[size++] = static_cast<char>('0' + ((byte >> 3) & 7));
    escape[size++] = static_cast<char>('0' + (byte & 7));
  }
  escape[size++] = '\'';
  sink.Write(std::string_view(escape, size));
}

struct StringSink final : PieceSink {
  void Write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

}  // namespace

// Ordinary characters are held back from `plain_from` until a quote or a control character ends
// the run, and `in_quotes` tells whether a quote is open in the output. For "it's /" this writes
// 'it', then \', then 's /'.
void WriteNamedPath(PieceSink& sink, std::string_view path) {
  if (!NeedsQuotes(path)) {
    sink.Write(path);
    return;
  }
  bool in_quotes = false;
  std::size_t plain_from = 0;
  const auto end_plain = [&](std::size_t at) {
    // An empty run opens no quotes, so neighbouring special characters get no '' between them.
    if (at == plain_from) return;
    if (!in_quotes) sink.Write("'");
    in_quotes = true;
    sink.Write(path.substr(plain_from, at - plain_from));
  };
  for (std::size_t at = 0; at < path.size(); ++at) {
    const bool control = IsControl(path[at]);
    if (!control && path[at] != '\'') continue;
    end_plain(at);
    if (in_quotes) sink.Write("'");
    in_quotes = false;
    if (control) {
      WriteControl(sink, path[at]);
    } else {
      sink.Write("\\'");
    }
    plain_from = at + 1;
  }
  end_plain(path.size());
  if (in_quotes) sink.Write("'");
}

std::string NamedPath(std::string_view path) {
  StringSink named;
  WriteNamedPath(named, path);
  // A member of a local object is not moved by a plain return, hence the explicit move.
  return std::move(named.text);
}

void WriteFailureLine(PieceSink& sink, std::string_view path, std::string_view cause) {
  sink.Write("btqcfg: ");
  if (!path.empty()) {
    WriteNamedPath(sink, path);
    sink.Write(": ");
  }
  sink.Write(cause);
}

std::string FailureLine(std::string_view path, std::string_view cause) {
  StringSink line;
  WriteFailureLine(line, path, cause);
  return std::move(line.text);
}

IoError NoteFailure(IoError error, std::string_view path, std::string_view cause) {
  if (error == kIoOk || keeping > 0) return error;
  note.error = error;
  note.path_size = CopyInto(note.path, kPathRoom, path);
  note.cause_size = CopyInto(note.cause, kCauseRoom, cause);
  // Cleared each time, or a plain failure noted after a refusal would pass for one.
  note.refusal = false;
  return error;
}

IoError NoteRefusal(IoError error, std::string_view path, std::string_view cause) {
  // NoteFailure returns the error even when it stored nothing, so `keeping` is tested again;
  // otherwise the flag would land on the older note.
  if (NoteFailure(error, path, cause) != kIoOk && keeping == 0) note.refusal = true;
  return error;
}

// The views point into the note itself, so the next failure noted changes what they show. Success
// is ruled out first because an unused note also holds kIoOk.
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
    // kGeneralFailure has no case of its own and ends here with the unknown numbers.
    default:
      return "failure of the system";
  }
}

KeepFailureNote::KeepFailureNote() { ++keeping; }

KeepFailureNote::~KeepFailureNote() { --keeping; }

}  // namespace btq
