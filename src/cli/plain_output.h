#pragma once

#include <cstdio>
#include <string_view>

#include "cli/console_stream.h"

namespace btq {

// Writes the text to `stream` with its line ends as the platform's: a stream opened as text
// turns "\n" into the platform's line end, so the CR of a CR LF is left out. Piece by piece, so
// that no memory is asked for. A console takes the text's characters instead, line ends and
// all, spelt as `spelling` says. False, with errno set, when the stream did not take all of it.
bool WritePlain(std::FILE* stream, std::string_view text,
                TextSpelling spelling = TextSpelling::kProgram);

}  // namespace btq
