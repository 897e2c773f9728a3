#include "base/stop.h"

#include <cstdio>
#include <cstdlib>

namespace btq {
namespace {

StopHandler* stop_handler = nullptr;

// A stable 16-bit number for a source file, from its base name, so that the location does not
// depend on where the sources were built.
unsigned SourceFileNumber(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  return (hash ^ (hash >> 16)) & 0xFFFF;
}

}  // namespace

void SetStopHandler(StopHandler* handler) { stop_handler = handler; }

void StopProgram(int status, std::string_view last_words) {
  if (stop_handler != nullptr) {
    stop_handler->Shutdown(last_words);
  } else {
    std::fwrite(last_words.data(), 1, last_words.size(), stdout);
    std::fflush(stdout);
  }
  std::exit(status);
}

std::string RuntimeErrorLine(IoError error, const std::source_location& where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", error % 1000,
                SourceFileNumber(where.file_name()), static_cast<unsigned>(where.line()) & 0xFFFF);
  return line;
}

void StopWithRuntimeError(IoError error, const std::source_location& where) {
  StopProgram(error, RuntimeErrorLine(error, where));
}

}  // namespace btq
