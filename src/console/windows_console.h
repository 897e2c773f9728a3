#pragma once

#include <string_view>

namespace btq {

// Writes the bytes, characters of `code_page` (the program's, or UTF-8 for a JSON object), to
// the Windows console `console` (a console output handle) as those characters, through the
// console's wide call, whatever its output code page; false when it did not take them all. Asks
// for no memory, so that the stop path may use it.
bool WriteToConsole(void* console, std::string_view bytes, unsigned code_page);

}  // namespace btq
