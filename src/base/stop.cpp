#include "base/stop.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace btq {
namespace {

StopHandler* stop_handler = nullptr;
// The status of a stop under way; a second stop while it runs (memory running out on the way
// out) ends the program at once with the first one's status.
int stopping_with = -1;
// The error of a stop with a runtime error under way.
IoError stopping_on_error = kIoOk;

// Room for the runtime-error line, which is made without allocating.
constexpr std::size_t kRuntimeErrorLineSize = 64;

// A stable 16-bit number for a source file, from its base name, so that the location does not
// depend on where the sources were built.
unsigned SourceFileNumber(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  return (hash ^ (hash >> 16)) & 0xFFFF;
}

// "Runtime error NNN at XXXX:YYYY." and CR LF in `line`; its length.
std::size_t FormatRuntimeErrorLine(char (&line)[kRuntimeErrorLineSize], IoError error,
                                   const std::source_location& where) {
  const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n",
                                   error % 1000, SourceFileNumber(where.file_name()),
                                   static_cast<unsigned>(where.line()) & 0xFFFF);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// Set aside at the start, given up when memory runs out within an OutOfMemoryHold.
constexpr std::size_t kReserveSize = 64 * 1024;
void* reserve = nullptr;
int holds = 0;
bool ran_out_in_hold = false;

[[noreturn]] void StopForMemory() {
  NoteFailure(kHeapOverflow, "", "out of memory");
  StopWithRuntimeError(kHeapOverflow);
}

void OnOutOfMemory() {
  if (holds > 0 && reserve != nullptr) {
    std::free(reserve);
    reserve = nullptr;
    ran_out_in_hold = true;
    return;  // the allocation is tried again
  }
  StopForMemory();
}

}  // namespace

void SetStopHandler(StopHandler* handler) { stop_handler = handler; }

void StopWhenOutOfMemory() {
  if (reserve == nullptr) reserve = std::malloc(kReserveSize);
  std::set_new_handler(OnOutOfMemory);
}

OutOfMemoryHold::OutOfMemoryHold() { ++holds; }

OutOfMemoryHold::~OutOfMemoryHold() {
  if (--holds == 0 && ran_out_in_hold) StopForMemory();
}

void StopProgram(int status, std::string_view last_words) {
  if (stopping_with >= 0) std::_Exit(stopping_with);
  stopping_with = status;
  if (stop_handler != nullptr) {
    stop_handler->Shutdown(last_words);
  } else {
    std::fwrite(last_words.data(), 1, last_words.size(), stdout);
    std::fflush(stdout);
  }
  std::exit(status);
}

std::string RuntimeErrorLine(IoError error, const std::source_location& where) {
  char line[kRuntimeErrorLineSize];
  return std::string(line, FormatRuntimeErrorLine(line, error, where));
}

std::optional<FailureNote> FailureOfThisStop() {
  if (stopping_on_error == kIoOk) return std::nullopt;
  if (std::optional<FailureNote> noted = NotedFailure(stopping_on_error)) return noted;
  return FailureNote{stopping_on_error, "", CauseOfError(stopping_on_error)};
}

void StopWithRuntimeError(IoError error, const std::source_location& where) {
  if (stopping_with < 0) stopping_on_error = error;
  char line[kRuntimeErrorLineSize];
  StopProgram(error, std::string_view(line, FormatRuntimeErrorLine(line, error, where)));
}

}  // namespace btq
