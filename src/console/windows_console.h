#pragma once

#include <string_view>

namespace btq {

// Writes the bytes, characters of the program's code page, to the Windows console `console` (a
// console output handle) as those characters, through the console's wide call, whatever its
// output code page; false when it did not take them all. Asks for no memory, so that the stop
// path may use it.
bool WriteToConsole(void* console, std::string_view bytes);

}  // namespace btq
