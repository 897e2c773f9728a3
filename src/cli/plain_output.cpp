/*
 * Writes text to a console as it stands, or to another stream with each CR LF as '\n'.
 */
#include "cli/plain_output.h"

#include "cli/console_stream.h"

namespace btq {

bool WritePlain(std::FILE* stream, std::string_view text, TextSpelling spelling) {
  // Flushed first, so that text already buffered comes out before this.
  if (IsConsole(stream)) return std::fflush(stream) == 0 && WriteToConsole(stream, text, spelling);
  bool written = true;
  while (!text.empty()) {
    const std::size_t line_end = text.find("\r\n");
    const std::size_t piece = line_end == std::string_view::npos ? text.size() : line_end;
    // A failure is remembered while the later pieces are still tried.
    written = std::fwrite(text.data(), 1, piece, stream) == piece && written;
    if (line_end == std::string_view::npos) break;
    written = std::fputc('\n', stream) != EOF && written;
    text.remove_prefix(piece + 2);
  }
  return std::fflush(stream) == 0 && written;
}

}  // namespace btq
